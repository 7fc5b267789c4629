// torval-quine-headless: runs the whole magazine with no window, under a key
// script, and writes pictures of the moments the script names.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "display/display.h"
#include "host/headless_host.h"
#include "host/picture.h"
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

int main(int argc, char** argv) {
  std::string script, shots_dir;
  bool have_keys = false, num_lock = false, caps_lock = false;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + option);
    const char* value = argv[++i];
    if (option == "--keys") {
      script += std::string(value) + " ";
      have_keys = true;
    } else if (option == "--keys-file") {
      std::ifstream file(value, std::ios::binary);
      if (!file) return usage(std::string("cannot read ") + value);
      std::ostringstream text;
      text << file.rdbuf();
      script += text.str() + " ";
      have_keys = true;
    } else if (option == "--shots") {
      shots_dir = value;
    } else if (option == "--num-lock") {
      if (!on_off(value, num_lock)) return usage("--num-lock takes on or off");
    } else if (option == "--caps-lock") {
      if (!on_off(value, caps_lock)) return usage("--caps-lock takes on or off");
    } else {
      return usage("unknown option " + option);
    }
  }
  if (!have_keys) return usage("no key script given");

  std::vector<ScriptStep> steps;
  std::string error;
  if (!parse_key_script(script, steps, error)) return usage(error);

  HeadlessHost host(std::move(steps), shots_dir);
  DisplayState display;
  display.host = &host;
  display.shift_state = (num_lock ? num_lock_bit : 0) | (caps_lock ? caps_lock_bit : 0);

  RunOutcome outcome = run_program(display);
  int status = 0;
  switch (outcome.ending) {
    case RunEnding::fatal_error:
      std::fprintf(stderr, "%s\n", error_message(outcome.error_code));
      return 1;
    case RunEnding::keys_exhausted:
      if (!shots_dir.empty() && !write_picture(display, shots_dir, "end", error))
        std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
      std::fprintf(stderr, "torval-quine-headless: the key script ran out while the magazine waited for a key\n");
      status = 3;
      break;
    case RunEnding::exit_page:
      if (!shots_dir.empty() && !write_picture(display, shots_dir, "final", error))
        std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
      print_text_screen(display, stdout);
      break;
  }
  if (!host.picture_error().empty()) std::fprintf(stderr, "torval-quine-headless: %s\n", host.picture_error().c_str());
  return status;
}
