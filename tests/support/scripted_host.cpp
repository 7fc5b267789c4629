/*
 * Feeds a program its keys from a test callback: in_turn deals out key groups, ScriptedHost
 * presses them at each wait, and run_scripted attaches the host and turns the keys_exhausted stop
 * into false.
 */
#include "support/scripted_host.h"

#include <memory>

KeyWaitResult ScriptedHost::await_keys(HostWait& wait) {
  WaitReply reply = at_wait_(wait);
  for (const KeyEvent& key : reply.keys) wait.press_key(key);
  return reply.end_run ? KeyWaitResult::script_ended : KeyWaitResult::keys_delivered;
}

void ScriptedHost::stop_run(const DisplayState&, RunEnding ending, int error_code) {
  if (at_stop_) at_stop_(ending, error_code);
}

ScriptedHost::AtWait in_turn(std::vector<std::vector<KeyEvent>> groups, LookAtWait look) {
  // Shared, because copies of the returned std::function must advance one count, not each restart
  // at group 0.
  auto next = std::make_shared<size_t>(0);
  return [groups = std::move(groups), look = std::move(look), next](HostWait& wait) -> WaitReply {
    if (wait.answered()) return {};
    if (look) look(wait.display(), wait.kind(), *next);
    // With two groups, the third unanswered wait finds 2 here and ends the run.
    if (*next >= groups.size()) return {{}, true};
    return {groups[(*next)++], false};
  };
}

bool run_scripted(DisplayState& d, DisplayHost& host, const std::function<void()>& body) {
  DisplayHost* previous = d.host;
  d.host = &host;
  bool ended = true;
  try {
    body();
  } catch (const RunStopped& stop) {
    d.host = previous;
    if (stop.ending != RunEnding::keys_exhausted) throw;
    ended = false;
  }
  d.host = previous;
  return ended;
}
