// The headless host: presses the keys of a script one at a time, each when
// the program next asks for a key with none waiting, and takes pictures at
// those moments.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/display_host.h"
#include "host/common/key_script.h"

class HeadlessHost : public DisplayHost {
 public:
  HeadlessHost(std::vector<ScriptStep> steps, std::string shots_dir);
  // Plays the script as `reader` reads it, a step at a time.
  HeadlessHost(std::unique_ptr<KeyScriptReader> reader, std::string shots_dir);
  // Takes the pictures due now, then presses the next key (or group) when the program needs one; script_ended
  // when the script has run out (or cannot be read further) and the program waits.
  KeyWaitResult await_keys(HostWait& wait) override;
  // Called with the message of each picture that could not be written; the run goes on without it.
  void on_picture_lost(std::function<void(const std::string&)> report) { report_ = std::move(report); }
  // A message for the first picture that could not be written, or "".
  const std::string& picture_error() const { return picture_error_; }
  // How many pictures could not be written.
  int pictures_lost() const { return pictures_lost_; }
  // Why the script stopped before its end (a line that cannot be read or a bad token met while playing), or "".
  const std::string& script_error() const { return script_error_; }
  bool script_finished() const { return next_ >= steps_.size() && (!reader_ || reader_done_); }

 private:
  // The step due now, or nullptr at the end of the script.
  const ScriptStep* current();
  void advance();
  void take_picture(const DisplayState& display, const std::string& name);
  // The pictures due before the next key, then the screen counted as shown.
  void take_pictures_due(HostWait& wait);
  // Presses the next step's keys, and the rest of a group typed ahead; nothing at the end of the script.
  void press_next_step(HostWait& wait);

  std::vector<ScriptStep> steps_;
  std::unique_ptr<KeyScriptReader> reader_;
  ScriptStep read_step_;
  bool have_read_step_ = false, reader_done_ = false;
  std::string shots_dir_;
  size_t next_ = 0;
  std::string picture_error_, script_error_;
  int pictures_lost_ = 0;
  std::function<void(const std::string&)> report_;
};
