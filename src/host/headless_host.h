// The headless host: presses the keys of a script one at a time, each when
// the program next asks for a key with none waiting, and takes pictures at
// those moments.
#pragma once

#include <string>
#include <vector>

#include "display/display_state.h"
#include "host/key_script.h"

class HeadlessHost : public DisplayHost {
 public:
  HeadlessHost(std::vector<ScriptStep> steps, std::string shots_dir);
  // Takes the pictures due now, then presses the next key (or group) when the program needs one; throws
  // RunStopped when the script has run out and the program waits.
  void await_keys(DisplayState& display, KeyWait wait) override;
  // A message for the first picture that could not be written, or "".
  const std::string& picture_error() const { return picture_error_; }
  bool script_finished() const { return next_ >= steps_.size(); }

 private:
  std::vector<ScriptStep> steps_;
  std::string shots_dir_;
  size_t next_ = 0;
  std::string picture_error_;
};
