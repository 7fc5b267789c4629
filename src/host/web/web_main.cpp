// torval-quine in a web page: the magazine runs as the page loads; when it
// ends, its exit page stays on the page, and reloading starts it again.
#include <string>

#include "display/display.h"
#include "host/web/web_host.h"
#include "shell/magazine.h"

int main() {
  WebHost host;
  // The page's locks are taken from the first key.
  MagazineRun run = run_magazine(host, {});
  std::string error;
  if (run.ending == RunEnding::fatal_error) error = error_message(run.error_code);
  host.finish(run.display, error);
  return run.ending == RunEnding::exit_page ? 0 : 1;
}
