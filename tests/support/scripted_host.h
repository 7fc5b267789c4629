// The one test host: at each wait the test's callback looks at the screen and says what the reader does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/display_host.h"

// What the reader does at a wait: presses keys, or ends the run (the keys are spent, or the test is done).
struct WaitReply {
  std::vector<KeyEvent> keys;
  bool end_run = false;
};

// Calls `at_wait` each time the program asks for a key, presses the keys of its reply, and ends the run (as a
// spent key script ends it) when the reply says so; `at_stop` hears of the end of the run before it unwinds.
class ScriptedHost : public DisplayHost {
 public:
  using AtWait = std::function<WaitReply(HostWait& wait)>;
  using AtStop = std::function<void(RunEnding ending, int error_code)>;
  explicit ScriptedHost(AtWait at_wait, AtStop at_stop = {})
      : at_wait_(std::move(at_wait)), at_stop_(std::move(at_stop)) {}
  KeyWaitResult await_keys(HostWait& wait) override;
  void stop_run(const DisplayState& d, RunEnding ending, int error_code) override;

 private:
  AtWait at_wait_;
  AtStop at_stop_;
};

// Called where a key is due, before the next group goes in, with the number of groups pressed so far.
using LookAtWait = std::function<void(const DisplayState& d, KeyWait wait, size_t pressed)>;

// A callback that presses `groups` in turn, one group at each wait where the program needs a key, and ends the
// run when they are spent; `look` sees the screen first.
ScriptedHost::AtWait in_turn(std::vector<std::vector<KeyEvent>> groups, LookAtWait look = {});

// Called where a key is due, as LookAtWait, with the wait itself, through which a host that shows the screen says
// that it has shown it.
using ShowAtWait = std::function<void(HostWait& wait, size_t pressed)>;

// As in_turn, with `show` handed the wait where a key is due, before the next group goes in.
ScriptedHost::AtWait in_turn_showing(std::vector<std::vector<KeyEvent>> groups, ShowAtWait show);

// Attaches `host` to the display, runs `body`, and returns true when the body ended by itself, false when the
// host ended the run while it waited; any other end of the run goes on to the caller.
bool run_scripted(DisplayState& d, DisplayHost& host, const std::function<void()>& body);
