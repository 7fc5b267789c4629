#include "host/headless/headless_host.h"

#include "display/display.h"
#include "display/display_host.h"
#include "host/common/key_wait.h"
#include "host/common/picture.h"

HeadlessHost::HeadlessHost(std::vector<ScriptStep> steps, std::string shots_dir)
    : steps_(std::move(steps)), shots_dir_(std::move(shots_dir)) {}

HeadlessHost::HeadlessHost(std::unique_ptr<KeyScriptReader> reader, std::string shots_dir)
    : reader_(std::move(reader)), shots_dir_(std::move(shots_dir)) {}

const ScriptStep* HeadlessHost::current() {
  if (!reader_) return next_ < steps_.size() ? &steps_[next_] : nullptr;
  if (!have_read_step_ && !reader_done_) {
    have_read_step_ = reader_->next(read_step_, script_error_);
    reader_done_ = !have_read_step_;
  }
  return have_read_step_ ? &read_step_ : nullptr;
}

void HeadlessHost::advance() {
  if (reader_) have_read_step_ = false;
  else ++next_;
}

void HeadlessHost::take_picture(const DisplayState& display, const std::string& name) {
  std::string error;
  if (shots_dir_.empty() || write_picture(display, shots_dir_, name, error)) return;
  ++pictures_lost_;
  if (picture_error_.empty()) picture_error_ = error;
  if (report_) report_(error);
}

KeyWaitResult HeadlessHost::await_keys(HostWait& wait) {
  // Keys typed earlier are still waiting: the script does not move on, so a picture after them shows what the
  // program made of them.
  if (wait.answered()) return KeyWaitResult::keys_delivered;
  // The script's steps: the pictures due now are its show, the next key (or group) its input, and it never
  // blocks, since what it has it gave.
  struct ScriptSteps : WaitSteps {
    HeadlessHost& host;
    explicit ScriptSteps(HeadlessHost& headless) : host(headless) {}
    bool show(HostWait& shown) override {
      host.take_pictures_due(shown);
      return false;
    }
    void take_input(HostWait& taken) override { host.press_next_step(taken); }
    bool block(HostWait&) override { return false; }
  } steps(*this);
  return run_key_wait(wait, steps);
}

void HeadlessHost::take_pictures_due(HostWait& wait) {
  for (const ScriptStep* step = current(); step != nullptr && step->kind == ScriptStep::shot; step = current()) {
    take_picture(wait.display(), step->shot_name);
    advance();
  }
  wait.screen_shown();
}

void HeadlessHost::press_next_step(HostWait& wait) {
  // A long group typed ahead comes in parts, all typed now.
  for (const ScriptStep* step = current(); step != nullptr; step = current()) {
    for (const KeyEvent& key : step->presses) wait.press_key(key);
    const bool more = step->continues;
    advance();
    if (!more) return;
  }
}
