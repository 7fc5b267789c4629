// torval-quine-headless: runs the whole magazine with no window, under a key
// script, and writes pictures of the moments the script names.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "display/display.h"
#include "host/guarded_main.h"
#include "host/headless_host.h"
#include "host/picture.h"
#include "host/quoting.h"
#include "host/standard_output.h"
#include "host/terminal_printer.h"
#include "shell/magazine.h"

namespace {

int usage(const std::string& message) {
  std::fprintf(stderr, "torval-quine-headless: %s\n", message.c_str());
  std::fprintf(stderr,
               "usage: torval-quine-headless --keys SCRIPT [--keys-file FILE] [--shots DIR] "
               "[--num-lock on|off] [--caps-lock on|off]\n");
  return 2;
}

bool on_off(const char* value, bool& out) {
  if (std::strcmp(value, "on") == 0) return out = true, true;
  if (std::strcmp(value, "off") == 0) return out = false, true;
  return false;
}

}  // namespace

int headless_main(int argc, char** argv) {
  auto script = std::make_unique<KeyScriptReader>();
  std::string shots_dir;
  bool have_keys = false, num_lock = false, caps_lock = false;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + quoted_input(option));
    const char* value = argv[++i];
    if (option == "--keys") {
      script->add_text(value);
      have_keys = true;
    } else if (option == "--keys-file") {
      script->add_file(value);
      have_keys = true;
    } else if (option == "--shots") {
      shots_dir = value;
    } else if (option == "--num-lock") {
      if (!on_off(value, num_lock)) return usage("--num-lock takes on or off");
    } else if (option == "--caps-lock") {
      if (!on_off(value, caps_lock)) return usage("--caps-lock takes on or off");
    } else {
      return usage("unknown option " + quoted_input(option));
    }
  }
  if (!have_keys) return usage("no key script given");

  std::string error;
  if (!script->check(error)) return usage(error);

  HeadlessHost host(std::move(script), shots_dir);
  host.on_picture_lost([](const std::string& message) {
    std::fprintf(stderr, "torval-quine-headless: %s\n", message.c_str());
  });
  DisplayState display;
  display.host = &host;
  display.shift_state = (num_lock ? num_lock_bit : 0) | (caps_lock ? caps_lock_bit : 0);

  RunOutcome outcome = run_program(display);
  // A script that could not be read to its end (a pipe or a device, checked only as it is played).
  if (!host.script_error().empty()) return usage(host.script_error());
  int status = 0;
  bool output_lost = false;
  switch (outcome.ending) {
    case RunEnding::fatal_error:
      std::fprintf(stderr, "%s\n", error_message(outcome.error_code));
      return 1;
    case RunEnding::keys_exhausted:
      if (!shots_dir.empty() && !write_picture(display, shots_dir, "end", error)) {
        std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
        output_lost = true;
      }
      std::fprintf(stderr, "torval-quine-headless: the key script ran out while the magazine waited for a key\n");
      status = 3;
      break;
    case RunEnding::exit_page:
      if (!shots_dir.empty() && !write_picture(display, shots_dir, "final", error)) {
        std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
        output_lost = true;
      }
      if (!print_text_screen_checked(display, error)) {
        std::fprintf(stderr, "torval-quine-headless: cannot print the exit page to standard output: %s\n",
                     error.c_str());
        output_lost = true;
      }
      break;
  }
  if (!close_standard_output(error)) {
    std::fprintf(stderr, "torval-quine-headless: cannot write standard output: %s\n", error.c_str());
    output_lost = true;
  }
  // A lost picture or a lost exit page outweighs the rest: the run's output is not whole.
  return output_lost || host.pictures_lost() > 0 ? output_lost_status : status;
}

int main(int argc, char** argv) {
  return guarded_main("torval-quine-headless", [&] { return headless_main(argc, argv); });
}
