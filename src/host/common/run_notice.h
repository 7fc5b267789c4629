// What the keeping of a run tells the reader, outside the magazine's screen: once at the start, that the run was
// resumed (or is now kept) and from where, or that the save cannot be used and why; later, that progress cannot
// be kept any more. Each host says it in its own place: the window in its title, the terminal in a line beside
// the screen and under the exit page, the web page in a notice of its own.
#pragma once

#include <functional>
#include <string>

enum class RunNoticeKind {
  none,            // nothing to say: the run is not kept
  kept,            // a new run is kept in the save
  resumed,         // the run kept in the save was resumed
  save_unusable,   // the save cannot be used: the run starts afresh and is not kept; the file is left as it is
  keeping_failed,  // the save can no longer be written: the run goes on, the rest of it not kept
};

struct RunNotice {
  RunNoticeKind kind = RunNoticeKind::none;
  std::string text;  // one line, without the program's name: "resumed from ~/.local/state/torval-quine/run.keys"
  std::string path;  // the save as the reader knows it ("~/…"), or ""
};

// Hears the notices of a run as they come (a host shows them).
using RunNoticeSink = std::function<void(const RunNotice&)>;
