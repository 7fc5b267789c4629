// torval-quine in a web page: the magazine runs as the page loads, first replaying the run the page keeps (or
// the one its link holds) without showing it; when it ends, its exit page stays on the page until the reader
// asks to read again, which starts a new run, kept afresh. An error ends it for good.
#include <emscripten.h>

#include <memory>
#include <string>

#include "display/display.h"
#include "host/common/key_script.h"
#include "host/common/run_ending.h"
#include "host/common/saved_run.h"
#include "host/web/web_host.h"
#include "shell/magazine.h"

namespace {

EM_JS(int, page_saved_run_size, (), { return lengthBytesUTF8(tqSavedRun.run_to_replay()); });

EM_JS(void, page_saved_run, (char* text, int size), { stringToUTF8(tqSavedRun.run_to_replay(), text, size); });

EM_JS(void, page_run_refused, (const char* message), { tqSavedRun.refused(UTF8ToString(message)); });

EM_JS(void, page_run_resumed, (), { tqSavedRun.resumed(); });

EM_JS(void, page_keep_keys, (const char* lines), { tqSavedRun.keep(UTF8ToString(lines)); });

EM_JS(void, page_start_afresh, (), { tqSavedRun.start_afresh(); });

// The run of `size` bytes to replay, checked; null when it cannot be replayed (the page is told why). Kept out of
// main: the browser compiles a function as it is first called, and a page with no kept run never calls this.
[[gnu::noinline]] std::unique_ptr<KeyScriptReader> checked_replay(int size) {
  std::string text(static_cast<size_t>(size) + 1, '\0');
  page_saved_run(text.data(), size + 1);
  text.resize(static_cast<size_t>(size));
  KeyScriptReader checking;
  checking.add_text(text);
  std::string error;
  if (!check_saved_run(checking, error)) {
    page_run_refused(error.c_str());
    return nullptr;
  }
  auto replay = std::make_unique<KeyScriptReader>();
  replay->add_text(std::move(text));
  page_run_resumed();
  return replay;
}

}  // namespace

// How the page tells its run's ending: an error's message alone, under the screen the run left.
const EndingRules page_ending_rules = {"torval-quine", false};

int main() {
  WebHost host;
  int size = page_saved_run_size();
  std::unique_ptr<KeyScriptReader> replay = size > 0 ? checked_replay(size) : nullptr;
  for (;;) {
    host.keep_run(std::move(replay), [](const std::string& lines) { page_keep_keys(lines.c_str()); });
    // The page's locks are taken from the first key; a kept run sets them itself, from both off.
    MagazineRun run = run_magazine(host, {});
    const ProgramEnding ending = program_ending(run.ending, run.error_code, page_ending_rules);
    host.finish(*run.display, ending.text != nullptr ? ending.text : "");
    if (!ending.exit_page) return ending.status;
    host.await_read_again();
    // Reading again is a run of its own: what the page keeps starts over with it.
    page_start_afresh();
  }
}
