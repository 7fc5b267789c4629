/*
 * Produces the puzzle files from a reader's entries, and can recover those entries by replaying a
 * saved run without a window. The whole path opens and checks the save, replays it into entries,
 * lays out and encodes the four files in memory, writes them together, and then prints their
 * paths. Each step runs only if the one before it succeeded, and a failure travels up as text in
 * `error` with a status chosen at the top. The save file object stays alive throughout, because
 * the replay reads through its descriptor.
 */
#include "host/puzzles/puzzle_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "display/display.h"
#include "host/common/quoting.h"
#include "host/common/run_save.h"
#include "host/common/standard_output.h"
#include "host/common/whole_file.h"
#include "host/puzzles/puzzle_files.h"
#include "host/puzzles/puzzle_pdf.h"
#include "host/puzzles/puzzle_watch.h"
#include "shell/magazine.h"

const char* const puzzle_file_names[4] = {"puzzles.pdf", "crossword.ipuz", "crossword.puz", "crossnumber.ipuz"};

bool write_puzzle_files(const std::string& dir, const PuzzleEntries& entries, const PaperSize& paper,
                        std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  // Creating the folder may report no error and still leave something else at the path, so the
  // result is looked at as well. If either call set `code` its message is used; otherwise the path
  // is not a folder.
  if (code || !std::filesystem::is_directory(dir, code)) {
    error = "cannot make the puzzle folder " + quoted_path(dir) + (code ? ": " + code.message() : ": not a folder");
    return false;
  }
  // All four files are made in memory before the first is written, so a PDF that cannot be made
  // leaves the files already in the folder as they were.
  std::string pdf;
  if (!sheet_pdf(lay_out_sheet(entries, paper), pdf, error)) return false;
  std::string word_ipuz = crossword_ipuz(entries), word_puz = crossword_puz(entries);
  std::string number_ipuz = crossnumber_ipuz(entries);
  return write_whole_files(dir, {{puzzle_file_names[0], pdf},
                                 {puzzle_file_names[1], word_ipuz},
                                 {puzzle_file_names[2], word_puz},
                                 {puzzle_file_names[3], number_ipuz}},
                           error);
}

bool name_puzzle_files(const std::string& dir, std::string& error) {
  std::string lines;
  // "out" and "out/" both give "out/puzzles.pdf"; an empty name gives the bare file names.
  std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const char* name : puzzle_file_names) lines += folder + name + "\n";
  return write_standard_output(lines, error);
}

bool replay_for_puzzles(std::unique_ptr<KeyScriptReader> replay, PuzzleEntries& entries, std::string& error) {
  // A null replay becomes a reader with no script added, so the run gets no saved keys and the
  // puzzles come out as they start.
  PuzzleReplayHost replaying(replay ? std::move(replay) : std::make_unique<KeyScriptReader>(), false);
  // A saved run starts from both locks off: its first keys set them as the run it replays had them.
  MagazineRun run = run_magazine(replaying, HostLocks{});
  if (run.ending == RunEnding::fatal_error) {
    error = error_message(run.error_code);
    return false;
  }
  // Checked after the run, as a save that breaks off shows itself only while it is being read.
  // `entries` is assigned once both checks have passed, so a failure leaves the caller's copy
  // unchanged.
  if (!replaying.replay_error().empty()) {
    error = replaying.replay_error();
    return false;
  }
  entries = replaying.entries();
  return true;
}

namespace {

// The kept run at `path`, opened and checked as --resume opens and checks it, to be read through `file`; a null
// reader when no run is kept there. The exit status when it cannot be used (named in `error`), else 0.
int open_kept_run_for_puzzles(const std::string& path, std::unique_ptr<RunSaveFile>& file,
                              std::unique_ptr<KeyScriptReader>& replay, std::string& error) {
  struct stat info {};
  // Only a missing name means that no run is kept. lstat looks at a link itself, so a link that
  // leads nowhere still goes on to be opened and is reported there.
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return 0;
  long holder = 0;
  file = RunSaveFile::open(path, error, holder);
  // A holder other than 0 tells a save in use by another run from one that cannot be opened, and
  // the two have different exit statuses.
  if (!file && holder != 0) {
    error += "; no puzzles are written";
    return kept_elsewhere_status;
  }
  // A save without keys is treated like no save: status 0 with `replay` still null.
  if (file && !file->holds_keys()) return 0;
  // The check reads through a reader of its own; the replay below gets a new one on the same
  // descriptor, untouched by the check.
  KeyScriptReader checking;
  if (file) checking.add_open_file(file->descriptor(), path);
  if (!file || !check_saved_run(checking, error)) {
    // The path is put in front only when the message does not name it already, so that it is not
    // printed twice.
    if (error.find(quoted_path(path)) == std::string::npos) error = quoted_path(path) + ": " + error;
    error = "the saved run is not used: " + error + "; no puzzles are written";
    return 2;
  }
  replay = std::make_unique<KeyScriptReader>();
  replay->add_open_file(file->descriptor(), path);
  return 0;
}

}  // namespace

int write_kept_run_puzzles(const char* program, const std::string& save_path, const std::string& dir,
                           const PaperSize& paper) {
  std::string error;
  std::string path = save_path.empty() ? default_save_path(error) : save_path;
  // Captures `error` by reference and prints what it holds at the time of the call, so the message
  // must be set first. It hands the status back so that a caller can return it directly.
  auto fail = [&](int status) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return status;
  };
  if (path.empty()) return fail(2);
  std::unique_ptr<RunSaveFile> file;  // held, and locked, until the replay is done
  // Declared after the file and so destroyed before it, because a reader left here would still use
  // that file's descriptor.
  std::unique_ptr<KeyScriptReader> replay;
  if (int status = open_kept_run_for_puzzles(path, file, replay, error)) return fail(status);
  // This is a note and not a failure. It goes to standard error so that standard output carries
  // nothing but the paths.
  if (!replay)
    std::fprintf(stderr, "%s: no run is kept in %s: the puzzles are written as a fresh run leaves them\n", program,
                 quoted_path(path).c_str());
  PuzzleEntries entries;
  if (!replay_for_puzzles(std::move(replay), entries, error)) return fail(1);
  if (!write_puzzle_files(dir, entries, paper, error)) return fail(output_lost_status);
  // The files are already in place here; losing the list of their names still counts as lost
  // output.
  if (!name_puzzle_files(dir, error) || !close_standard_output(error)) return fail(output_lost_status);
  return 0;
}
