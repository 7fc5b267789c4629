// The host that stands before another and notes, at each key wait, the puzzle on the screen as the reader has
// left it so far (take_puzzle_entries), for the files that take the puzzles away.
#pragma once

#include "display/display_host.h"
#include "host/puzzle_data.h"

class PuzzleWatchHost : public DisplayHost {
 public:
  explicit PuzzleWatchHost(DisplayHost& inner) : inner_(inner) {}
  // Reads the puzzle on the screen (all of it under a new offer, else the rows written since the last wait), then
  // hands the wait on. The host it stands before must show the screen at each wait (as the headless host does), so
  // that the rows written are those since the last wait.
  KeyWaitResult await_keys(HostWait& wait) override;
  void stop_run(const DisplayState& display, RunEnding ending, int error_code) override {
    inner_.stop_run(display, ending, error_code);
  }
  void keys_accepted(const DisplayState& display, const std::vector<KeyEvent>& presses) override {
    inner_.keys_accepted(display, presses);
  }
  const PuzzleEntries& entries() const { return entries_; }

 private:
  DisplayHost& inner_;
  PuzzleEntries entries_;
  const KeyOffer* last_offer_ = nullptr;
};
