#include "host/common/key_wait.h"

KeyWaitResult run_key_wait(HostWait& wait, WaitSteps& steps) {
  if (steps.stopping()) return KeyWaitResult::reader_closed;
  const bool poll = wait.kind() == KeyWait::poll;
  const bool poll_once = poll && steps.poll_wait() == PollWait::once_unless_written;
  const bool written = steps.show(wait);
  steps.first_shown();
  steps.take_input(wait);
  for (int rounds = 0;; ++rounds) {
    if (steps.stopping()) return KeyWaitResult::reader_closed;
    const bool must_block = rounds == 0 && !poll && steps.read_blocks_once();
    if (wait.answered() && !must_block) return KeyWaitResult::keys_delivered;
    // A poll that has shown something, or has blocked once, goes back to the program, which may draw again.
    if (poll_once && (written || rounds > 0)) return KeyWaitResult::keys_delivered;
    if (!steps.block(wait)) return KeyWaitResult::script_ended;
    steps.take_input(wait);
    if (steps.stopping()) return KeyWaitResult::reader_closed;
    steps.show(wait);
  }
}
