// torval-quine in a web page: the magazine runs as the page loads; when it
// ends, its exit page stays on the page, and reloading starts it again.
#include <string>

#include "display/display.h"
#include "host/web/web_host.h"
#include "shell/magazine.h"

int main() {
  WebHost host;
  DisplayState display;
  display.host = &host;
  RunOutcome outcome = run_program(display);
  std::string error;
  if (outcome.ending == RunEnding::fatal_error) error = error_message(outcome.error_code);
  host.finish(display, error);
  return outcome.ending == RunEnding::exit_page ? 0 : 1;
}
