// torval-quine-headless: runs the whole magazine with no window, under a key
// script, and writes pictures of the moments the script names.
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/common/command_line.h"
#include "host/common/guarded_main.h"
#include "host/common/key_script.h"
#include "host/common/picture.h"
#include "host/common/quoting.h"
#include "host/common/run_ending.h"
#include "host/common/standard_output.h"
#include "host/common/whole_file.h"
#include "host/headless/headless_host.h"
#include "host/puzzles/puzzle_export.h"
#include "host/puzzles/puzzle_pdf.h"
#include "host/puzzles/puzzle_watch.h"
#include "shell/magazine.h"

namespace {

// A script or a picture folder that cannot be used: named in one line, status 2.
int usage(const std::string& message) {
  std::fprintf(stderr, "torval-quine-headless: %s\n", message.c_str());
  return 2;
}

struct HeadlessOptions {
  // The key scripts of --keys and --keys-file, in the order given; files are read as they are played.
  std::unique_ptr<KeyScriptReader> script = std::make_unique<KeyScriptReader>();
  std::string shots_dir;
  std::string puzzles_dir;  // --puzzles: where the puzzles are written as the run left them, or ""
  PaperSize paper;
  bool num_lock = false, caps_lock = false;
};

const char* const description =
    "The Canadian TORVAL-QUINE, volume 1, number 7, run with no window: the keys come from a key script, the "
    "pictures that the script asks for are written to a folder, and the exit page is printed on standard output.";

const char* const footer =
    "Key scripts: a printable character is that key (a, A with Shift, ?); {Esc}, {Enter}, {Space}, {Tab}, "
    "{Backspace}, {LBrace}, {Up}, {Down}, {Left}, {Right}, {Home}, {End}, {PgUp}, {PgDn}, {Ins}, {Del}, "
    "{F1}...{F10}, {KP0}...{KP9}, {KP.}, {Shift}, {NumLock}, {CapsLock}, {#N} (the character of code N, 1-255); "
    "{ahead} ... {end} types the keys between at once; {shot NAME} writes NAME.png and NAME.json into the "
    "picture folder (--shots, which a script with {shot} needs). The runner adds final.png and final.json (the "
    "exit page) when the magazine has ended, or end.png and end.json (the last screen) when the script ran out; "
    "no {shot} may take those names. With --puzzles DIR the runner writes, once the magazine has ended or the "
    "script ran out, the puzzles as the run left them into DIR (made if missing): puzzles.pdf (the crossword, the "
    "crossnumber and their solutions, on the system's paper or that of --paper), crossword.ipuz, crossword.puz "
    "and crossnumber.ipuz, each named on standard output after the exit page. A run kept by torval-quine --resume is such a script: --keys-file plays it.\n"
    "\n"
    "Example: torval-quine-headless --keys 'x x c {shot crossword} 0 {Esc}' --shots shots\n"
    "\n"
    "Exit status:\n"
    "  0  the magazine ended; the exit page is on standard output\n"
    "  1  an error before the index page ended the run, or a failure of the program itself (one line says "
    "what)\n"
    "  2  a usage error: an option it does not take, a missing value, a key script or file that cannot be read, "
    "a bad key token (named with its line), a picture folder that cannot be made, a {shot} without --shots or "
    "under one of the runner's own names\n"
    "  3  the key script ran out while the magazine waited for a key\n"
    "  4  a picture, the exit page or the puzzles' files could not be written (each loss is named; no part of a "
    "puzzle file is left); the run goes on";

// Reads the command line into `options`. Returns the exit status when the program ends here (help, version, a
// usage error), nothing when the run goes ahead.
std::optional<int> parse_command_line(int argc, char** argv, HeadlessOptions& options) {
  CLI::App app;
  set_up_parser(app, "torval-quine-headless", description, "torval-quine-headless --keys SCRIPT [OPTIONS]", footer);
  std::vector<std::string> keys, key_files;
  std::string num_lock = "off", caps_lock = "off";
  CLI::Option* keys_option =
      app.add_option("--keys", keys, "Keys to press, in the key-script notation below (may be given again)")
          ->option_text("SCRIPT")
          ->expected(1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->allow_extra_args(false);
  CLI::Option* files_option =
      app.add_option("--keys-file", key_files, "A file of keys in the same notation (may be given again)")
          ->option_text("FILE")
          ->expected(1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->allow_extra_args(false);
  app.add_option("--shots", options.shots_dir, "The folder for pictures, made when it does not exist")
      ->option_text("DIR");
  CLI::Option* puzzles_option = app.add_option("--puzzles", options.puzzles_dir,
                 "The folder for the puzzles' files, written as the run left them, made when it does not exist")
      ->option_text("DIR");
  std::string paper;
  add_choice(app, "--paper", paper, {"letter", "a4"}, "The paper of puzzles.pdf (the system's, through libpaper)")
      ->needs(puzzles_option);
  add_choice(app, "--num-lock", num_lock, {"on", "off"}, "Num Lock as the run starts (off)");
  add_choice(app, "--caps-lock", caps_lock, {"on", "off"}, "Caps Lock as the run starts (off)");
  try {
    parse_options(app, argc, argv);
    if (keys.empty() && key_files.empty())
      throw OptionError("keys to press are needed: --keys SCRIPT or --keys-file FILE");
  } catch (const CLI::ParseError& error) {
    return parse_stopped(app, error, std::cout, std::cerr);
  }
  // The scripts in the order the options came.
  size_t next_keys = 0, next_file = 0;
  for (const CLI::Option* option : app.parse_order()) {
    if (option == keys_option) {
      options.script->add_text(keys[next_keys++]);
    } else if (option == files_option) {
      options.script->add_file(key_files[next_file++]);
    }
  }
  // Without a picture folder a {shot} could only be dropped: it is refused before anything runs.
  options.script->allow_pictures(!options.shots_dir.empty());
  std::string error;
  if (!options.script->check(error)) return argument_failed(app, error, std::cerr);
  if (!options.shots_dir.empty() && !make_picture_folder(options.shots_dir, error))
    return argument_failed(app, error, std::cerr);
  if (paper.empty()) options.paper = system_paper();
  else paper_named(paper, options.paper);
  options.num_lock = num_lock == "on";
  options.caps_lock = caps_lock == "on";
  return std::nullopt;
}

// What the runner says of its run's endings: an error's message alone, as the magazine printed it, and a script
// that ran out.
const EndingRules headless_ending_rules = {"torval-quine-headless", false, 3,
                                           "the key script ran out while the magazine waited for a key"};

// Writes what the run left (the last picture, the exit page) and closes standard output; the exit status.
int write_run_output(const MagazineRun& run, const HeadlessHost& host, const std::string& shots_dir,
                     const std::function<bool()>& write_puzzles) {
  const ProgramEnding ending = program_ending(run.ending, run.error_code, headless_ending_rules);
  if (run.ending == RunEnding::fatal_error) return write_program_ending(ending, *run.display, headless_ending_rules);
  std::string error;
  bool output_lost = false;
  // The runner's own pictures, under names that no script may take.
  const char* picture = ending.exit_page ? exit_page_picture : script_ended_picture;
  if (!shots_dir.empty() && !write_picture(*run.display, shots_dir, picture, error)) {
    std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
    output_lost = true;
  }
  int status = write_program_ending(ending, *run.display, headless_ending_rules);
  if (status == output_lost_status) output_lost = true;
  if (!write_puzzles()) output_lost = true;
  if (!close_standard_output(error)) {
    std::fprintf(stderr, "torval-quine-headless: cannot write standard output: %s\n", error.c_str());
    output_lost = true;
  }
  // A lost picture or a lost exit page outweighs the rest: the run's output is not whole.
  return output_lost || host.pictures_lost() > 0 ? output_lost_status : status;
}

}  // namespace

int headless_main(int argc, char** argv) {
  HeadlessOptions options;
  if (std::optional<int> status = parse_command_line(argc, argv, options)) return *status;
  remove_temporaries_on_ending_signals();

  HeadlessHost host(std::move(options.script), options.shots_dir);
  host.on_picture_lost([](const std::string& message) {
    std::fprintf(stderr, "torval-quine-headless: %s\n", message.c_str());
  });
  PuzzleWatchHost watch(host);
  MagazineRun run = run_magazine(watch, {options.num_lock, options.caps_lock});
  // A script that could not be read to its end (a pipe or a device, checked only as it is played).
  if (!host.script_error().empty()) return usage(host.script_error());
  auto write_puzzles = [&] {
    std::string error;
    if (options.puzzles_dir.empty()) return true;
    if (write_puzzle_files(options.puzzles_dir, watch.entries(), options.paper, error) &&
        name_puzzle_files(options.puzzles_dir, error))
      return true;
    std::fprintf(stderr, "torval-quine-headless: %s\n", error.c_str());
    return false;
  };
  return write_run_output(run, host, options.shots_dir, write_puzzles);
}

int main(int argc, char** argv) {
  return guarded_main("torval-quine-headless", [&] { return headless_main(argc, argv); });
}
