// A host that plays a key script one step at a time and lets the test look at the screen before each step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/key_script.h"

// Every time the program asks for a key and none is waiting, hands the screen to `record` and then presses the
// script's next keys (its shot steps are passed over); it stops the run when the script has run out. Fails the
// test on a bad script.
class RecordingHost : public DisplayHost {
 public:
  RecordingHost(const std::string& script, std::function<void(const DisplayState&)> record);
  KeyWaitResult await_keys(DisplayState& d, KeyWait wait) override;

 private:
  std::function<void(const DisplayState&)> record_;
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
};
