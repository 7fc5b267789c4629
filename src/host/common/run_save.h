// The file a native host keeps its run in: found in the state folder or named, locked for one program at a time,
// checked before it is replayed, and appended to a whole wait at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/key_script.h"
#include "host/common/run_notice.h"
#include "host/common/saved_run.h"

// Where a save is kept when none is named: $XDG_STATE_HOME/torval-quine/run.keys, or
// ~/.local/state/torval-quine/run.keys; "" with a message in `error` when neither folder is known.
std::string default_save_path(std::string& error);

// A save's path as the reader knows it: the home folder's part written as "~", the rest quoted.
std::string path_for_reader(const std::string& path);

// Checks a saved run: false with one line in `error` naming what is wrong and where (a bad token or byte and its
// line, a line over the limit, more presses than a save may hold).
bool check_saved_run(const std::string& path, std::string& error);

class RunSaveFile {
 public:
  // Opens the save at `path` for this program alone, making it (and its folder) when it does not exist, and
  // empties it when `fresh`. Null with a message in `error` when it cannot be opened or is not a plain file; when
  // another program holds it, `holder` is that program's process number as well.
  static std::unique_ptr<RunSaveFile> open(const std::string& path, bool fresh, std::string& error, long& holder);
  // Closes the save, which lets another program have it.
  ~RunSaveFile();
  RunSaveFile(const RunSaveFile&) = delete;
  RunSaveFile& operator=(const RunSaveFile&) = delete;

  const std::string& path() const { return path_; }
  // Whether the save holds nothing yet.
  bool empty() const { return size_ == 0; }
  // Appends whole lines with one write, so that a save cut off at any moment still reads to its last whole line;
  // a write that fails part way is taken back. False with a message in `error`; nothing more is written then.
  bool append(const std::string& lines, std::string& error);

 private:
  RunSaveFile(int fd, std::string path, uint64_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
  int fd_;
  std::string path_;
  uint64_t size_;
  bool needs_line_end_ = false;  // the save's last line has no line end (a script written by hand)
  bool failed_ = false;
};

// What the command line asks of a kept run.
struct ResumeChoice {
  bool resume = false;  // --resume
  std::string path;     // its FILE, or "" for the default
  bool fresh = false;   // --fresh
};

// The exit status of a program that does not start because another keeps the same save.
constexpr int kept_elsewhere_status = 5;

// A run that is kept: its save, held by this program, and the saved run to replay first (null when there is none).
struct KeptRun {
  std::unique_ptr<RunSaveFile> file;
  std::unique_ptr<KeyScriptReader> replay;
  RunNotice notice;  // what the host says at the start: kept, resumed, or the save unusable
};

enum class ResumeOutcome { go_on, refused };

// Opens and checks the save for --resume: `path`, or the default when it is "", emptied first when `fresh`.
// Each trouble is named in one line on standard error after "PROGRAM: ". A save that cannot be used (it cannot be
// opened, or does not read as a key script) is left as it is and the run goes on afresh, not kept; `refused` when
// another program holds the save.
ResumeOutcome open_kept_run(const char* program, std::string path, bool fresh, KeptRun& kept);

// What keeps a run in `file`: appends each wait's lines. A write that fails is said once, to `notice` as
// keeping_failed (the host says it without breaking its screen; the run goes on), or with no sink on standard
// error after "PROGRAM: ".
SavedRunHost::Keep keep_in(const char* program, RunSaveFile& file, RunNoticeSink notice = nullptr);
