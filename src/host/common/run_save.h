// The file a native host keeps its run in: found in the state folder or named, locked for one program at a time
// for the whole run, checked before it is replayed, and appended to a whole wait at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/key_script.h"
#include "host/common/run_notice.h"
#include "host/common/saved_run.h"

// The folders of the save kept when none is named, outermost first and the save's own last: XDG_STATE_HOME and
// XDG_STATE_HOME/torval-quine, or ~/.local, ~/.local/state and ~/.local/state/torval-quine. None, with a message in
// `error`, when neither XDG_STATE_HOME nor HOME is an absolute path.
std::vector<std::string> default_save_folders(std::string& error);
// The save kept when none is named: run.keys in the last of default_save_folders; "" as they give none.
std::string default_save_path(std::string& error);

// A save's path as the reader knows it: the home folder's part written as "~", the rest quoted as quoted_path
// quotes it.
std::string path_for_reader(const std::string& path);

class RunSaveFile {
 public:
  // Opens the save at `path` for this program alone and for as long as it is open, making the file (not its
  // folder) when it does not exist. Null with one line in `error` when it cannot be opened or locked, when `path`
  // ends in "/", names a symbolic link or anything but a plain file, or when the file holds something that does
  // not begin with kept_run_header (it is left as it is); when another program holds it, `holder` is that
  // program's process number as well (-1 when the lock does not say).
  static std::unique_ptr<RunSaveFile> open(const std::string& path, std::string& error, long& holder);
  // Closes the save, which lets another program have it.
  ~RunSaveFile();
  RunSaveFile(const RunSaveFile&) = delete;
  RunSaveFile& operator=(const RunSaveFile&) = delete;

  const std::string& path() const { return path_; }
  // The open file, locked: the only way in which the save is read.
  int descriptor() const { return fd_; }
  // Whether the save holds keys: anything after its first line.
  bool holds_keys() const;
  // Once the magazine has started: empties the save when `fresh`, and names it with its first line when it is
  // empty. False with a message in `error`; nothing is written to the save afterwards.
  bool start(bool fresh, std::string& error);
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

// A run that is kept: its save, held by this program, and the saved run to replay first (null when there is none),
// read through the save's own descriptor.
struct KeptRun {
  std::unique_ptr<RunSaveFile> file;
  std::unique_ptr<KeyScriptReader> replay;
  bool fresh = false;  // the save is emptied once the magazine has started
  RunNotice notice;    // what the host says at the start: kept, resumed, or the save unusable
};

enum class ResumeOutcome { go_on, refused };

// Opens and checks the save for --resume: `path`, or the default when it is "" (its folders made, for the user
// alone, when missing); with `fresh` it is not read, and is emptied only by start_keeping. Each trouble is named
// in one line on standard error after "PROGRAM: ". A save that cannot be used (it cannot be opened, is not a
// kept run, or does not read as a key script) is left as it is and the run goes on afresh, not kept; `refused`
// when another program holds the save.
ResumeOutcome open_kept_run(const char* program, std::string path, bool fresh, KeptRun& kept);

// Once the magazine has started (its host is up): the save emptied when the run is kept afresh, and named by its
// first line when it is new. A trouble is said to `notice` as keeping_failed, and the rest of the run is then not
// kept.
void start_keeping(KeptRun& kept, const RunNoticeSink& notice);

// What keeps a run in `file`: appends each wait's lines. A write that fails is said once, to `notice` as
// keeping_failed (the host says it without breaking its screen; the run goes on), or with no sink on standard
// error after "PROGRAM: ".
SavedRunHost::Keep keep_in(const char* program, RunSaveFile& file, RunNoticeSink notice = nullptr);
