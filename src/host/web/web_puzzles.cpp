// The page's "Puzzles": the run so far replayed, with no picture, through a host of its own (PuzzleReplayHost),
// and the puzzles as it left them made into the sheet's SVG pages and the three files, which the page reads from the module's
// memory. The page calls this while the magazine sleeps at a wait; the replay never sleeps.
#include <emscripten.h>

#include <array>
#include <memory>
#include <string>

#include "host/common/key_script.h"
#include "host/puzzles/puzzle_files.h"
#include "host/puzzles/puzzle_sheet.h"
#include "host/puzzles/puzzle_watch.h"
#include "shell/magazine.h"

namespace {

EM_JS(int, page_run_so_far_size, (), { return lengthBytesUTF8(tqSavedRun.run_so_far()); });

EM_JS(void, page_run_so_far, (char* text, int size), { stringToUTF8(tqSavedRun.run_so_far(), text, size); });

// The sheet's pages, each an SVG in a block of its own, for the page to print (page.css gives each a sheet of
// paper).
std::string sheet_print_pages(const Sheet& sheet) {
  std::string pages;
  for (size_t p = 0; p < sheet.pages.size(); ++p) {
    std::string svg = sheet_page_svg(sheet, p);
    pages += "<div class=\"sheet-page\">" + svg.substr(svg.find("<svg")) + "</div>\n";
  }
  return pages;
}

std::array<std::string, 4> made;  // the sheet's pages, crossword.ipuz, crossword.puz, crossnumber.ipuz

}  // namespace

// Makes the four contents from the run so far on Letter paper (`letter`) or A4; 0 when made, 1 when the run so
// far could not be replayed.
extern "C" EMSCRIPTEN_KEEPALIVE int tq_make_puzzles(int letter) {
  int size = page_run_so_far_size();
  std::string run(static_cast<size_t>(size) + 1, '\0');
  page_run_so_far(run.data(), size + 1);
  run.resize(static_cast<size_t>(size));
  auto replay = std::make_unique<KeyScriptReader>();
  replay->add_text(std::move(run));
  // The browser's program has no exceptions to stop a run with: this one ends by itself.
  PuzzleReplayHost replaying(std::move(replay), true);
  MagazineRun ended = run_magazine(replaying, HostLocks{});
  if (ended.ending == RunEnding::fatal_error) return 1;
  const PuzzleEntries& entries = replaying.entries();
  made = {sheet_print_pages(lay_out_sheet(entries, letter != 0 ? letter_paper() : a4_paper())),
          crossword_ipuz(entries), crossword_puz(entries), crossnumber_ipuz(entries)};
  return 0;
}

// Where the module's memory holds one of them (0-3, as above), and its size in bytes.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tq_puzzle_bytes(int which) { return made[static_cast<size_t>(which)].data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int tq_puzzle_size(int which) {
  return static_cast<int>(made[static_cast<size_t>(which)].size());
}
