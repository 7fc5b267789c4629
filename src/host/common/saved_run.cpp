#include "host/common/saved_run.h"

#include "display/display.h"
#include "display/display_host.h"

bool check_saved_run(KeyScriptReader& reader, std::string& error) {
  ScriptStep step;
  uint64_t presses = 0;
  while (reader.next(step, error)) {
    presses += step.presses.size();
    if (presses > most_saved_presses) {
      error = reader.place() + ": more than " + std::to_string(most_saved_presses) +
              " key presses by this line, more than a kept run may hold";
      return false;
    }
  }
  return error.empty();
}

RunKeeper::RunKeeper(std::unique_ptr<KeyScriptReader> replay, Keep keep)
    : replay_(std::move(replay)), keep_(std::move(keep)) {}

bool RunKeeper::replay_wait(HostWait& wait) {
  ScriptStep step;
  bool pressed = false;
  for (bool more = true; more;) {
    if (!replay_->next(step, replay_error_)) {
      replay_.reset();
      return pressed;
    }
    if (step.kind == ScriptStep::shot) continue;  // a picture's moment means nothing here
    for (const KeyEvent& key : step.presses) wait.press_key(key);
    pressed = true;
    more = step.continues;
  }
  return true;
}

void RunKeeper::screen_shown() {
  if (pending_.empty()) return;
  if (keep_) keep_(pending_);
  pending_.clear();
}

bool RunKeeper::answer_wait(HostWait& wait, KeyWaitResult& result) {
  last_wait_replayed_ = true;
  if (replay_) {
    result = KeyWaitResult::keys_delivered;
    // Keys typed earlier are still waiting: the saved run moves on when they are taken, as a key script does.
    if (wait.answered()) return true;
    if (replay_wait(wait)) return true;
  }
  last_wait_replayed_ = false;
  return false;
}

bool RunKeeper::keys_accepted(const std::vector<KeyEvent>& presses) {
  if (last_wait_replayed_) return false;
  if (keep_) pending_ = key_script_lines(presses);
  return true;
}

SavedRunHost::SavedRunHost(DisplayHost& shown, std::unique_ptr<KeyScriptReader> replay, Keep keep)
    : shown_(shown), keeper_(std::move(replay), std::move(keep)) {}

KeyWaitResult SavedRunHost::await_keys(HostWait& wait) {
  KeyWaitResult result = KeyWaitResult::keys_delivered;
  if (keeper_.answer_wait(wait, result)) return result;
  result = shown_.await_keys(wait);
  // A host that says nothing of its frame has shown it by now; one that ended the wait unshown (the run ended
  // from outside) keeps every key of the run.
  keeper_.screen_shown();
  return result;
}

void SavedRunHost::stop_run(const DisplayState& display, RunEnding ending, int error_code) {
  keeper_.run_stopped();
  shown_.stop_run(display, ending, error_code);
}

void SavedRunHost::keys_accepted(const DisplayState& display, const std::vector<KeyEvent>& presses) {
  if (keeper_.keys_accepted(presses)) shown_.keys_accepted(display, presses);
}
