// The one reporting point of the display layer's errors.
#include "display/display.h"
#include "display/display_host.h"
#include "display/display_state.h"

const char* error_message(int code) {
  switch (code) {
    case illegal_function_call: return "Illegal function call";
    case overflow: return "Overflow";
    case out_of_memory: return "Out of memory";
    default: return "Unprintable error";
  }
}

void stop_run(DisplayState& d, RunEnding ending, int error_code) {
  if (d.host != nullptr) d.host->stop_run(d, ending, error_code);
  throw RunStopped{ending, error_code};
}

void set_error_skipping(DisplayState& d, bool on) { d.skip_errors = on; }

void report_error(DisplayState& d, int code) {
  d.last_error = code;
  ++d.error_count;
  if (!d.skip_errors) stop_run(d, RunEnding::fatal_error, code);
}
