#include "host/headless_host.h"

#include "display/display.h"
#include "host/picture.h"

HeadlessHost::HeadlessHost(std::vector<ScriptStep> steps, std::string shots_dir)
    : steps_(std::move(steps)), shots_dir_(std::move(shots_dir)) {}

void HeadlessHost::await_keys(DisplayState& display, KeyWait wait) {
  // Keys typed earlier are still waiting: the script does not move on, so a picture after them shows what the
  // program made of them.
  bool needs_key = wait == KeyWait::wait || display.key_queue.empty();
  if (!needs_key) return;
  while (next_ < steps_.size() && steps_[next_].kind == ScriptStep::shot) {
    std::string error;
    if (!shots_dir_.empty() && !write_picture(display, shots_dir_, steps_[next_].shot_name, error) &&
        picture_error_.empty())
      picture_error_ = error;
    ++next_;
  }
  display.screen_changed = false;
  if (next_ >= steps_.size()) throw RunStopped{StopReason::keys_exhausted};
  for (const KeyEvent& key : steps_[next_].presses) press_key(display, key);
  ++next_;
}
