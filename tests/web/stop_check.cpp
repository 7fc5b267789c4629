// For the web page's tests: a program that the display layer stops with an error, as a fault in a page stops
// the magazine before the index page. With "#early" in the page's address the error comes before any wait;
// otherwise after the program has shown a screen, slept and been woken by a key. Nothing after the error may
// run: the text that would follow it never reaches the screen.
#include <emscripten.h>

#include "display/display.h"
#include "display/display_host.h"
#include "host/web/web_host.h"

EM_JS(int, error_before_any_wait, (), { return location.hash === '#early' ? 1 : 0; });

int main() {
  WebHost host;
  DisplayHandle display = make_display();
  DisplayState& d = *display;
  attach_host(d, host);
  set_screen_mode(d, graphics_mode);
  print_text(d, "before the error");
  if (!error_before_any_wait()) read_key(d);
  report_error(d, illegal_function_call);
  print_text(d, "after the error");
  read_key(d);
  return 0;
}
