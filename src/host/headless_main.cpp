// torval-quine-headless: runs the whole magazine with no window, under a key
// script, and writes pictures of the moments the script names.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/command_line.h"
#include "host/headless_host.h"
#include "host/picture.h"
#include "host/terminal_printer.h"
#include "shell/magazine.h"

namespace {

// An empty shots_dir means that no pictures are wanted: main then makes no folder, and the host
// steps past each {shot} without writing it.
struct HeadlessOptions {
  std::string script;  // the key scripts of --keys and --keys-file, joined in the order given
  std::string shots_dir;
  bool num_lock = false, caps_lock = false;
};

const char* const description =
    "The Canadian TORVAL-QUINE, volume 1, number 7, run with no window: the keys come from a key script, the\n"
    "pictures that the script asks for are written to a folder, and the exit page is printed on standard output.";

// The token names here are those that named_key and parse_key_script match, letter case included,
// and the statuses are those that main returns. A change in either place needs the same change in
// this text.
const char* const footer =
    "Key scripts: a printable character is that key (a, A with Shift, ?); {Esc}, {Enter}, {Space}, {Tab},\n"
    "{Backspace}, {LBrace}, {Up}, {Down}, {Left}, {Right}, {Home}, {End}, {PgUp}, {PgDn}, {Ins}, {Del},\n"
    "{F1}...{F10}, {KP0}...{KP9}, {KP.}, {Shift}, {NumLock}, {CapsLock}; {ahead} ... {end} types the keys\n"
    "between at once; {shot NAME} writes NAME.png and NAME.json into the picture folder.\n"
    "\n"
    "Example: torval-quine-headless --keys 'x x c {shot crossword} 0 {Esc}' --shots shots\n"
    "\n"
    "Exit status:\n"
    "  0  the magazine ended; the exit page is on standard output\n"
    "  1  an error before the index page ended the run\n"
    "  2  a usage error: an unknown option, a missing value, a key script or file that cannot be read\n"
    "  3  the key script ran out while the magazine waited for a key";

// Reads the command line into `options`. Returns the exit status when the program ends here (help, version, a
// usage error), nothing when the run goes ahead.
std::optional<int> parse_command_line(int argc, char** argv, HeadlessOptions& options) {
  CLI::App app;
  set_up_parser(app, "torval-quine-headless", description, "torval-quine-headless --keys SCRIPT [OPTIONS]", footer);
  std::vector<std::string> keys, key_files;
  // Both start as "off", so an option left out gives false in the comparisons at the end.
  std::string num_lock = "off", caps_lock = "off";
  const std::vector<std::string> on_off{"on", "off"};
  // Each --keys takes exactly one value, and repeats are all kept. The loop over parse_order()
  // relies on this: one occurrence of the option stands for one entry in `keys`. The same holds
  // for --keys-file and `key_files`.
  CLI::Option* keys_option =
      app.add_option("--keys", keys, "Keys to press, in the key-script notation below (may be given again)")
          ->type_name("SCRIPT")
          ->expected(1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->allow_extra_args(false);
  CLI::Option* files_option =
      app.add_option("--keys-file", key_files, "A file of keys in the same notation (may be given again)")
          ->type_name("FILE")
          ->expected(1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->allow_extra_args(false);
  app.add_option("--shots", options.shots_dir, "The folder for pictures, made when it does not exist")
      ->type_name("DIR");
  // The check's own description is blanked, so the help shows the choices once, through type_name.
  app.add_option("--num-lock", num_lock, "Num Lock as the run starts (off)")
      ->check(CLI::IsMember(on_off).description(""))
      ->type_name("on|off");
  app.add_option("--caps-lock", caps_lock, "Caps Lock as the run starts (off)")
      ->check(CLI::IsMember(on_off).description(""))
      ->type_name("on|off");
  try {
    app.parse(argc, argv);
    // Thrown inside the try, so a missing script ends through parse_stopped like the parser's own
    // errors. It comes after app.parse, so whatever the parser itself stops for is dealt with
    // first.
    if (keys.empty() && key_files.empty()) throw CLI::RequiredError("--keys or --keys-file");
  } catch (const CLI::ParseError& error) {
    return parse_stopped(app, error, std::cout, std::cerr);
  }
  // The scripts in the order the options came.
  size_t next_keys = 0, next_file = 0;
  // The parser gathers the two options in separate lists, which loses their order relative to each
  // other; parse_order() gives it back. With --keys a --keys-file f --keys b the script becomes a,
  // the text of f, then b.
  for (const CLI::Option* option : app.parse_order()) {
    if (option == keys_option) {
      // The space presses nothing, since parse_key_script skips white space, but it keeps a token
      // from forming across two pieces.
      options.script += keys[next_keys++] + " ";
    } else if (option == files_option) {
      const std::string& name = key_files[next_file++];
      // Binary mode passes the bytes on unchanged; line ends of either kind are white space to the
      // script parser.
      std::ifstream file(name, std::ios::binary);
      if (!file) return argument_failed(app, "cannot read " + name, std::cerr);
      std::ostringstream text;
      text << file.rdbuf();
      options.script += text.str() + " ";
    }
  }
  options.num_lock = num_lock == "on";
  options.caps_lock = caps_lock == "on";
  return std::nullopt;
}

}  // namespace

// Runs in stages: options, the script, the picture folder, the run, then what the ending calls
// for. The first three return early, so nothing is played unless all of them succeed.
int main(int argc, char** argv) {
  HeadlessOptions options;
  if (std::optional<int> status = parse_command_line(argc, argv, options)) return *status;
  std::string script = options.script, shots_dir = options.shots_dir;
  bool num_lock = options.num_lock, caps_lock = options.caps_lock;

  std::vector<ScriptStep> steps;
  std::string error;
  // The whole script is parsed before the folder is made or the magazine starts, so a bad token
  // near its end still stops the run with status 2 and nothing done.
  if (!parse_key_script(script, steps, error)) {
    std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
    return 2;
  }
  if (!shots_dir.empty() && !make_picture_folder(shots_dir, error)) {
    std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
    return 2;
  }

  // The host takes over the steps, leaving `steps` spent. It is declared before the display, which
  // keeps a plain pointer to it, and so outlives it.
  HeadlessHost host(std::move(steps), shots_dir);
  DisplayState display;
  display.host = &host;
  // The lock states are put in place before the run starts, so they hold from the first key; a
  // script can still press {NumLock} or {CapsLock} later.
  display.shift_state = (num_lock ? num_lock_bit : 0) | (caps_lock ? caps_lock_bit : 0);

  RunOutcome outcome = run_program(display);
  int status = 0;
  // The ending picks the status: 1 for a fatal error, 3 when the keys ran out, and 0, set above,
  // for the exit page. A fatal error returns at once, with no closing picture.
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
      // The exit page goes to standard output while messages go to standard error, so the page can
      // be redirected by itself.
      print_text_screen(display, stdout);
      break;
  }
  // The host keeps only the first failure among the script's pictures, so one line at most appears
  // here.
  if (!host.picture_error().empty()) std::fprintf(stderr, "torval-quine-headless: %s\n", host.picture_error().c_str());
  return status;
}
