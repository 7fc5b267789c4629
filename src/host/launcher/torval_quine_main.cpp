// torval-quine: the magazine in a desktop window, or with --terminal (or with
// no display to open a window on) in the terminal. When it ends, the exit page
// is printed to standard output, so that it stays on the terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "display/display.h"
#include "host/common/command_line.h"
#include "host/common/guarded_main.h"
#include "host/common/quoting.h"
#include "host/common/run_ending.h"
#include "host/common/run_save.h"
#include "host/common/saved_run.h"
#include "host/puzzles/puzzle_export.h"
#include "host/puzzles/puzzle_pdf.h"
#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"
#include "shell/magazine.h"
#include "shell/window_icon.h"

namespace {

// What --puzzles asks for.
struct PuzzlesChoice {
  bool wanted = false;
  std::string dir;
  PaperSize paper;
};

const char* const description =
    "The Canadian TORVAL-QUINE, volume 1, number 7 (February 6, 1995): an electronic magazine with a graphic "
    "title page, an editorial, a crossnumber and a crossword, read with the keyboard. It opens in a window; with "
    "--terminal, or with no display for a window but a terminal, it shows in the terminal. When it ends, the exit "
    "page is printed on standard output (with no terminal there, the window keeps it until a key is pressed or "
    "the window is closed).";

const char* const footer =
    "Keys:\n"
    "  title page, masthead  any key goes on; Esc at the masthead leaves\n"
    "  index page            A editorial, B crossnumber, C crossword; Esc leaves\n"
    "  between sections      + and - next and previous section, ? or / the index, Esc leaves\n"
    "  crossnumber           arrows move, digits fill, Space blanks, / or ? the solution, Q leaves\n"
    "  crossword             arrows move, letters fill, + and - step through the clues, ] or } across or "
    "down, / or ? the solution, 0 leaves\n"
    "  the window            F11 or Alt+Enter full screen and back\n"
    "  the terminal          Ctrl+C, Ctrl+\\ or the end of the terminal session leave at once\n"
    "Esc leaves from the pages (the masthead, the index, the sections), not from the puzzles: Q leaves the "
    "crossnumber and 0 the crossword first. Leaving shows the exit page.\n"
    "\n"
    "The magazine switches Num Lock off and Caps Lock on while it runs, on its own copy of the keyboard's "
    "locks, and switches them back at the end.\n"
    "\n"
    "Exit status:\n"
    "  0  the magazine ended with its exit page, or the window was closed\n"
    "  1  no display to open the window on and no terminal; a terminal that cannot be taken over; the window's "
    "display lost or the window destroyed by another program (after the exit page is printed); an error before "
    "the index page; or a failure of the program itself (one line says what)\n"
    "  2  a usage error: an option or argument that it does not take; with --puzzles, a kept run that cannot be "
    "used (named, as --resume names it)\n"
    "  4  the exit page could not be printed to standard output; with --puzzles, a puzzle file could not be "
    "written (named; no part of a file is left)\n"
    "  5  --resume (or --puzzles): another run of the magazine keeps the same save (its process is named)\n"
    "\n"
    "With --resume the run is kept as it goes, as a key script that torval-quine-headless --keys-file plays, "
    "in FILE (in a folder that exists) or in $XDG_STATE_HOME/torval-quine/run.keys "
    "(~/.local/state/torval-quine/run.keys, its folder made when missing); the next --resume replays it, without "
    "showing it, to the screen where the reader left. The save stays open and locked for the whole run. It begins "
    "with the line {kept run}: a file that holds anything else, or a symbolic link, is never taken as a save. A "
    "save that does not read is named and left as it is, and the magazine starts afresh. The window's title says "
    "which (\"resumed from FILE\"), as the terminal's last row does where the screen leaves it free and the line "
    "under the exit page. --fresh replaces the kept run once the magazine has started. The desktop's menu starts "
    "the magazine with --resume, and its action Start afresh with --resume --fresh. Without --resume nothing is "
    "written.\n"
    "\n"
    "With --puzzles [DIR] no window opens: the kept run (the default one, or that of --resume FILE) is replayed "
    "with no window, and the puzzles as it left them are written into DIR (the current folder by default; made "
    "if missing): puzzles.pdf (the crossword, the crossnumber and their solutions, on the system's paper or that "
    "of --paper), crossword.ipuz, crossword.puz and crossnumber.ipuz, each named on standard output.";

// Reads the command line. Returns the exit status when the program ends here (help, version, a usage error),
// nothing when the run goes ahead.
std::optional<int> parse_command_line(int argc, char** argv, bool& terminal, TerminalDisplay& terminal_display,
                                      ScalingChoice& choice, ResumeChoice& resume, PuzzlesChoice& puzzles) {
  CLI::App app;
  set_up_parser(app, "torval-quine", description, "torval-quine [OPTIONS]", footer);
  app.add_flag("--terminal", terminal,
               "Show the magazine in this terminal instead of a window (chosen by itself when there is no display "
               "but standard input and output are a terminal)");
  std::string shown = "pictures";
  add_choice(app, "--terminal-display", shown, {"pictures", "cells"},
             "pictures (the default): in a terminal that shows pictures (sixel or the kitty graphics protocol) "
             "the screen is a picture, pixel-exact at the largest whole factor; cells: text cells everywhere, "
             "which screen readers and braille displays read");
  std::string scale = "sharp", aspect = "4:3";
  add_choice(app, "--scale", scale, {"sharp", "whole"},
             "sharp (the default): the picture fills the largest 4:3 area of the window, pixel-exact at whole "
             "factors and sharply scaled between them; whole: whole factors only");
  add_choice(app, "--aspect", aspect, {"4:3", "square"},
             "4:3 (the default): the 640 x 400 exit page fills the same 4:3 area, as a VGA monitor showed it; "
             "square: square pixels");
  CLI::Option* resume_option =
      app.add_option("--resume", resume.path,
                     "Keep the run in FILE (by default in the state folder, see below) as it goes, and first replay "
                     "the run kept there, to the screen where the reader left")
          ->option_text("[FILE]")
          ->expected(0, 1);
  CLI::Option* fresh_option =
      app.add_flag("--fresh", resume.fresh,
                   "With --resume: start the magazine afresh, replacing the kept run once the window or the terminal "
                   "is up");
  CLI::Option* puzzles_option =
      app.add_option("--puzzles", puzzles.dir,
                     "Write the puzzles as the kept run left them into DIR (the current folder by default), with no "
                     "window, and end")
          ->option_text("[DIR]")
          ->expected(0, 1)
          ->excludes(fresh_option);
  std::string paper;
  add_choice(app, "--paper", paper, {"letter", "a4"}, "With --puzzles: the paper of puzzles.pdf (the system's)")
      ->needs(puzzles_option);
  try {
    parse_options(app, argc, argv);
    if (resume.fresh && resume_option->count() == 0) throw CLI::RequiresError("--fresh", "--resume");
  } catch (const CLI::ParseError& error) {
    return parse_stopped(app, error, std::cout, std::cerr);
  }
  terminal_display = shown == "cells" ? TerminalDisplay::cells : TerminalDisplay::pictures;
  resume.resume = resume_option->count() > 0;
  puzzles.wanted = puzzles_option->count() > 0;
  if (puzzles.dir.empty()) puzzles.dir = ".";
  if (paper.empty()) puzzles.paper = system_paper();
  else paper_named(paper, puzzles.paper);
  choice.whole_factors_only = scale == "whole";
  choice.square_pixels = aspect == "square";
  return std::nullopt;
}

// The line under the exit page: where the run is kept, or why it is not.
void print_farewell(const RunNotice& said) {
  std::fflush(stdout);
  if (said.kind == RunNoticeKind::kept || said.kind == RunNoticeKind::resumed)
    std::fprintf(stderr, "torval-quine: the run is kept in %s; torval-quine --resume goes on from there\n",
                 said.path.c_str());
  else if (said.kind == RunNoticeKind::save_unusable)
    std::fprintf(stderr, "torval-quine: this run was not kept; the save %s is left as it was\n", said.path.c_str());
  else if (said.kind == RunNoticeKind::keeping_failed)
    std::fprintf(stderr, "torval-quine: %s\n", said.text.c_str());
}

// How torval-quine tells its run's ending, in the window and in the terminal alike.
const EndingRules launcher_rules{};

// Runs the magazine in the terminal, first replaying and then keeping the run in `kept` when it has a save, and
// prints the exit page there once the terminal is given back; the program's exit status. `shown`: cells, or
// pictures where the terminal shows them.
int run_magazine_in_terminal(KeptRun& kept, TerminalDisplay shown) {
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::open(error, shown);
  if (!host) {
    std::fprintf(stderr, "torval-quine: %s\n", error.c_str());
    return 1;
  }
  // The kept run's notice: a line before the first frame, then on the terminal's last row where the screen leaves
  // it free; a write of the save that fails later takes that row, and the farewell under the exit page says it.
  RunNotice said = kept.notice;
  if (said.kind == RunNoticeKind::kept || said.kind == RunNoticeKind::resumed)
    std::fprintf(stderr, "torval-quine: %s\n", said.text.c_str());
  if (said.kind != RunNoticeKind::none) host->say(said.text);
  TerminalHost& terminal = *host;
  RunNoticeSink on_row = [&terminal, &said](const RunNotice& notice) {
    said = notice;
    terminal.say(notice.text);
  };
  // The magazine has started: only now is a run kept afresh replaced.
  start_keeping(kept, on_row);
  SavedRunHost saved(*host, std::move(kept.replay),
                     kept.file ? keep_in("torval-quine", *kept.file, on_row) : nullptr);
  host->on_screen_shown([&saved] { saved.screen_shown(); });
  MagazineRun run = run_magazine(saved, {});
  host->end();
  const ProgramEnding ending = program_ending(run.ending, run.error_code, launcher_rules);
  int status = write_program_ending(ending, *run.display, launcher_rules);
  if (status == 0) print_farewell(said);
  return status;
}

// For the tests of how a run ends: the lock bits of the shift-state byte as the run left them, and the desktop's
// own, which they must equal again.
void report_locks(const WindowHost& host, const DisplayState& display) {
  const char* report = std::getenv("TQ_REPORT_SHIFT_STATE");
  if (report != nullptr && std::strcmp(report, "1") == 0)
    std::fprintf(stderr, "torval-quine: locks at the end %d, the desktop's %d\n",
                 shift_state(display) & (num_lock_bit | caps_lock_bit), host.desktop_lock_bits());
}

// After a run that reached its exit page: the page printed, and kept in the window when no terminal keeps it;
// ends the process.
[[noreturn]] void end_with_exit_page(WindowHost& host, MagazineRun& run, const ProgramEnding& ending) {
  int status = write_program_ending(ending, *run.display, launcher_rules);
  // With no terminal to keep the exit page, the window keeps it until the reader is done with it.
  if (run.ending != RunEnding::host_closed && !isatty(STDOUT_FILENO)) host.show_until_key(*run.display);
  if (host.window_lost()) {
    std::fprintf(stderr, "torval-quine: %s\n", host.window_lost_message().c_str());
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // The run is over and everything is printed: the process ends here, and the system takes the window away with
  // the connection. Tearing SDL down now can send a request to the window it has just destroyed, and the X
  // library's error handler then ends the process with status 1 instead of 0.
  std::fflush(nullptr);
  std::_Exit(status);
}

int window_main(int argc, char** argv) {
  bool terminal = false;
  TerminalDisplay terminal_display = TerminalDisplay::pictures;
  ScalingChoice choice;
  ResumeChoice resume;
  PuzzlesChoice puzzles;
  if (std::optional<int> status =
          parse_command_line(argc, argv, terminal, terminal_display, choice, resume, puzzles))
    return *status;
  if (puzzles.wanted) return write_kept_run_puzzles("torval-quine", resume.path, puzzles.dir, puzzles.paper);
  // The save is opened first: what is wrong with it is said before a window or the terminal is taken, and a
  // program that cannot have it opens nothing.
  KeptRun kept;
  if (resume.resume && open_kept_run("torval-quine", resume.path, resume.fresh, kept) == ResumeOutcome::refused)
    return kept_elsewhere_status;
  if (terminal) return run_magazine_in_terminal(kept, terminal_display);
  install_stop_signals();
  std::string error;
  IconPicture icon = leaf_icon_picture();
  std::unique_ptr<WindowHost> host = WindowHost::open(choice, {icon.size, icon.pixels.data()}, error);
  if (!host && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return run_magazine_in_terminal(kept, terminal_display);
  if (!host) {
    std::fprintf(stderr, "torval-quine: no display to open a window on (%s), and standard input and output are "
                         "not a terminal to show it in; run it in a terminal (over SSH too), or torval-quine-headless "
                         "runs the magazine with neither\n", quoted_input(error).c_str());
    return 1;
  }
  // What the keeping of the run has to say stands in the title, beside the magazine's name.
  if (kept.notice.kind != RunNoticeKind::none) host->say_in_title(kept.notice.text);
  WindowHost& window = *host;
  RunNoticeSink in_title = [&window](const RunNotice& notice) {
    std::fprintf(stderr, "torval-quine: %s\n", notice.text.c_str());
    window.say_in_title(notice.text);
  };
  // The magazine has started: only now is a run kept afresh replaced.
  start_keeping(kept, in_title);
  SavedRunHost saved(*host, std::move(kept.replay),
                     kept.file ? keep_in("torval-quine", *kept.file, in_title) : nullptr);
  host->on_screen_shown([&saved] { saved.screen_shown(); });
  // A saved run starts from both locks off: its first keys set them as the run it replays had them.
  MagazineRun run = run_magazine(saved, saved.replaying() ? HostLocks{} : host->desktop_locks());
  report_locks(*host, *run.display);
  const ProgramEnding ending = program_ending(run.ending, run.error_code, launcher_rules);
  if (!ending.exit_page) return write_program_ending(ending, *run.display, launcher_rules);
  end_with_exit_page(*host, run, ending);
}

}  // namespace

int main(int argc, char** argv) {
  return guarded_main("torval-quine", [&] { return window_main(argc, argv); });
}
