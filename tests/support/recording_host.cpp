/*
 * Each wait that needs a key records the display before pressing the script's next group; other
 * waits return at once and use up no step.
 */
#include "support/recording_host.h"

#include <gtest/gtest.h>

RecordingHost::RecordingHost(const std::string& script, std::function<void(const DisplayState&)> record)
    : record_(std::move(record)) {
  std::string error;
  EXPECT_TRUE(parse_key_script(script, steps_, error)) << error;
}

KeyWaitResult RecordingHost::await_keys(DisplayState& d, KeyWait wait) {
  if (!needs_key(d, wait)) return KeyWaitResult::keys_delivered;
  record_(d);
  while (next_ < steps_.size() && steps_[next_].kind == ScriptStep::shot) ++next_;
  // The last screen is already recorded here, even when only shots remained.
  if (next_ >= steps_.size()) return KeyWaitResult::script_ended;
  for (const KeyEvent& key : steps_[next_++].presses) press_key(d, key);
  return KeyWaitResult::keys_delivered;
}
