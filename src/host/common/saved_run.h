// A run kept as a key script: the host that replays a saved run without showing it and then passes the reader's
// waits to the host it stands before, handing on the keys of each wait to be kept once the screen they lead to has
// been shown.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/display_host.h"
#include "host/common/key_script.h"

// The most key presses a saved run may hold: longer ones are refused rather than replayed for minutes.
constexpr uint64_t most_saved_presses = 5'000'000;

// Reads a saved run through before it is replayed: false with a message in `error` naming what is wrong and
// where (a bad token or byte and its line, a line over the limit, more presses than a saved run may hold).
bool check_saved_run(KeyScriptReader& reader, std::string& error);

// The kept run's part of a host's waits, for a host to hold: replays a saved run without showing it, then hands on
// the keys of each of the reader's waits to be kept once the next wait has shown the screen they lead to, so that
// a kill leaves a run that replays to the last screen shown or the one before, and the keys that end a run are
// never kept. Plain calls, no host of its own, so that a host can hold it and stay the only host of its program.
class RunKeeper {
 public:
  // What keeps the run: takes the lines of one wait's keys (key_script_lines), to be appended to the save.
  using Keep = std::function<void(const std::string& lines)>;
  // `replay` the saved run to replay first (null for none); `keep` hears the keys of each wait once the screen
  // they lead to has been shown (null: nothing is kept).
  RunKeeper(std::unique_ptr<KeyScriptReader> replay, Keep keep);
  // At the start of every wait: while the saved run lasts, presses its next wait's keys when the program needs a
  // key and gives true with what the wait came to. False: the host shows the screen and waits for the reader as
  // ever.
  bool answer_wait(HostWait& wait, KeyWaitResult& result);
  // Once the host has shown the screen of a wait of the reader's (or found nothing to show): passes the previous
  // wait's keys, which led to that screen, to `keep`.
  void screen_shown();
  // At the end of the run: the keys of the last wait are not kept.
  void run_stopped() { pending_.clear(); }
  // After a wait: holds its keys until the next wait shows their screen; true when they were the reader's (not the replay's), which
  // the host then hears as well.
  bool keys_accepted(const std::vector<KeyEvent>& presses);
  // Whether the saved run is still being replayed.
  bool replaying() const { return replay_ != nullptr; }
  // Why the replay stopped before the end of the saved run, or "".
  const std::string& replay_error() const { return replay_error_; }

 private:
  // Presses the keys of the saved run's next wait; false when the saved run is spent. Out of the way of a run
  // with nothing to replay: the browser compiles a function as it is first called.
  [[gnu::noinline]] bool replay_wait(HostWait& wait);

  std::unique_ptr<KeyScriptReader> replay_;
  Keep keep_;
  std::string pending_;  // the keys of the last wait, kept when the next one begins
  bool last_wait_replayed_ = false;
  std::string replay_error_;
};

// The host that stands before the host the reader sees and keeps the run (RunKeeper) for it.
class SavedRunHost : public DisplayHost {
 public:
  using Keep = RunKeeper::Keep;
  // `shown` is the host the reader sees; `replay` and `keep` as RunKeeper's.
  SavedRunHost(DisplayHost& shown, std::unique_ptr<KeyScriptReader> replay, Keep keep);
  // While the saved run lasts, presses its next wait's keys when the program needs a key and shows nothing; then
  // hands the wait to the shown host, and passes the previous wait's keys to `keep` when that host says that it
  // has shown the screen (screen_shown), or at the latest when its wait ends.
  KeyWaitResult await_keys(HostWait& wait) override;
  // For the shown host, once it has shown the screen of a wait (or found nothing to show), before it waits for
  // the reader: the keys that led there are kept now.
  void screen_shown() { keeper_.screen_shown(); }
  // Passes the end of the run to the shown host; the keys of the last wait are not kept.
  void stop_run(const DisplayState& display, RunEnding ending, int error_code) override;
  // Holds the keys of a wait of the reader's (not of the replay) until the next wait; the shown host hears them too.
  void keys_accepted(const DisplayState& display, const std::vector<KeyEvent>& presses) override;
  // Whether the saved run is still being replayed.
  bool replaying() const { return keeper_.replaying(); }
  // Why the replay stopped before the end of the saved run, or "".
  const std::string& replay_error() const { return keeper_.replay_error(); }

 private:
  DisplayHost& shown_;
  RunKeeper keeper_;
};
