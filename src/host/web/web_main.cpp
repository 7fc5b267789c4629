// torval-quine in a web page: the magazine runs as the page loads; when it ends, its exit page stays on the page
// until the reader asks to read again, which starts a new run. An error ends it for good.
#include <string>

#include "display/display.h"
#include "host/web/web_host.h"
#include "shell/magazine.h"

int main() {
  WebHost host;
  for (;;) {
    // The page's locks are taken from the first key.
    MagazineRun run = run_magazine(host, {});
    std::string error;
    if (run.ending == RunEnding::fatal_error) error = error_message(run.error_code);
    host.finish(run.display, error);
    if (run.ending != RunEnding::exit_page) return 1;
    host.await_read_again();
  }
}
