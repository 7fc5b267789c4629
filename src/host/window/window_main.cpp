// torval-quine: the magazine in a desktop window. When it ends, the exit page
// is printed to standard output, so that it stays on the terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "host/terminal_printer.h"
#include "host/window/window_host.h"
#include "shell/magazine.h"

namespace {

constexpr const char* usage = "usage: torval-quine [--scale sharp|whole] [--aspect 4:3|square]";

// The options: how the picture is fitted into the window. False, with the reason in `error`, for anything else.
bool parse_options(int argc, char** argv, ScalingChoice& choice, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i], value;
    size_t equals = option.find('=');
    if (equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    } else if (option == "--scale" || option == "--aspect") {
      if (i + 1 == argc) {
        error = "missing value after " + option;
        return false;
      }
      value = argv[++i];
    }
    if (option == "--scale" && (value == "sharp" || value == "whole")) {
      choice.whole_factors_only = value == "whole";
    } else if (option == "--aspect" && (value == "4:3" || value == "square")) {
      choice.square_pixels = value == "square";
    } else if (option == "--scale" || option == "--aspect") {
      error = "unknown value " + value + " of " + option;
      return false;
    } else {
      error = "unknown option " + option;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ScalingChoice choice;
  std::string error;
  if (!parse_options(argc, argv, choice, error)) {
    std::fprintf(stderr, "torval-quine: %s (%s)\n", error.c_str(), usage);
    return 2;
  }
  install_stop_signals();
  std::unique_ptr<WindowHost> host = WindowHost::open(choice, error);
  if (!host) {
    std::fprintf(stderr, "torval-quine: no display to open a window on (%s); torval-quine-headless runs the "
                         "magazine without one\n", error.c_str());
    return 1;
  }
  DisplayState display;
  display.host = host.get();
  display.shift_state = host->desktop_lock_bits();

  RunOutcome outcome = run_program(display);
  // For the tests of how a run ends: the lock bits of the shift-state byte as the run left them, and the
  // desktop's own, which they must equal again.
  const char* report = std::getenv("TQ_REPORT_SHIFT_STATE");
  if (report != nullptr && std::strcmp(report, "1") == 0)
    std::fprintf(stderr, "torval-quine: locks at the end %d, the desktop's %d\n",
                 display.shift_state & (num_lock_bit | caps_lock_bit), host->desktop_lock_bits());
  if (outcome.ending == RunEnding::fatal_error) {
    std::fprintf(stderr, "torval-quine: %s\n", error_message(outcome.error_code));
    return 1;
  }
  if (outcome.ending == RunEnding::keys_exhausted) return 1;  // not reached: the window always has keys to give

  print_text_screen(display, stdout);
  std::fflush(stdout);
  // With no terminal to keep the exit page, the window keeps it until the reader is done with it.
  if (!outcome.host_closed && !isatty(STDOUT_FILENO)) host->show_until_key(display);
  if (host->display_lost()) {
    std::fprintf(stderr, "torval-quine: %s\n", host->display_lost_message().c_str());
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // The run is over and everything is printed: the process ends here, and the system takes the window away with
  // the connection. Tearing SDL down now can send a request to the window it has just destroyed, and the X
  // library's error handler then ends the process with status 1 instead of 0.
  std::fflush(nullptr);
  std::_Exit(0);
}
