// The hosts that note, at each key wait, the puzzle on the screen as the reader has left it so far
// (take_puzzle_entries), for the files that take the puzzles away: one that stands before the host of a run, and
// one that replays a kept run with no picture.
#pragma once

#include <memory>
#include <string>

#include "display/display_host.h"
#include "host/common/key_script.h"
#include "host/common/saved_run.h"
#include "host/puzzles/puzzle_data.h"

// The puzzles noted wait by wait: all of the puzzle under a new offer, else the squares in the rows written since
// the last wait, which the host must show (or count as shown) at each wait.
struct PuzzleNotes {
  PuzzleEntries entries;
  const KeyOffer* last_offer = nullptr;
  void note(const HostWait& wait);
};

class PuzzleWatchHost : public DisplayHost {
 public:
  // `inner` shows the screen at each wait, as the headless host does.
  explicit PuzzleWatchHost(DisplayHost& inner) : inner_(inner) {}
  KeyWaitResult await_keys(HostWait& wait) override {
    notes_.note(wait);
    return inner_.await_keys(wait);
  }
  void stop_run(const DisplayState& display, RunEnding ending, int error_code) override {
    inner_.stop_run(display, ending, error_code);
  }
  void keys_accepted(const DisplayState& display, const std::vector<KeyEvent>& presses) override {
    inner_.keys_accepted(display, presses);
  }
  const PuzzleEntries& entries() const { return notes_.entries; }

 private:
  DisplayHost& inner_;
  PuzzleNotes notes_;
};

// Replays a saved run with no picture, each wait counted as shown, noting the puzzles. When the saved run is spent
// the run ends as a spent key script ends it; or, with `end_by_itself` (the browser's program, which has no
// exceptions to stop a run with), the puzzles are kept as they stand and the run is led to its end by keys that
// leave each of the magazine's screens in turn.
class PuzzleReplayHost : public DisplayHost {
 public:
  PuzzleReplayHost(std::unique_ptr<KeyScriptReader> replay, bool end_by_itself)
      : keeper_(std::move(replay), nullptr), end_by_itself_(end_by_itself) {}
  KeyWaitResult await_keys(HostWait& wait) override;
  const PuzzleEntries& entries() const { return notes_.entries; }
  // Why the replay stopped before the end of the saved run, or "".
  const std::string& replay_error() const { return keeper_.replay_error(); }

 private:
  RunKeeper keeper_;
  PuzzleNotes notes_;
  bool end_by_itself_, spent_ = false;
  size_t next_leaving_key_ = 0;
};
