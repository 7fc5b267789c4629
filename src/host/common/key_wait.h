// The key wait, written once for every host: show the changed rows, take what the platform brought, block until a
// key, a stop or the end of the input, and answer the read, the wait or the poll. Each host supplies the steps.
#pragma once

#include "display/display_host.h"

// How a poll that finds no key waits.
enum class PollWait {
  until_answered,       // like a read: until a key comes nothing can change (the window)
  once_unless_written,  // blocks once, and not at all when the show wrote something (the terminal, the page)
};

// The steps of one host's key wait, as a platform layer gives them.
class WaitSteps {
 public:
  virtual ~WaitSteps() = default;
  // Whether the reader has gone (the window or the terminal closed or lost, a stop signal): the wait ends.
  virtual bool stopping() { return false; }
  // Shows the rows changed since the screen was last shown; whether anything was written.
  virtual bool show(HostWait& wait) = 0;
  // Called once a wait, after its first show: the screen that the keys before the wait led to is shown (where a
  // kept run keeps those keys).
  virtual void first_shown() {}
  // Hands the wait what the platform has brought since it was last asked: events, keys, a script's step.
  virtual void take_input(HostWait& wait) = 0;
  // Blocks until the platform has something to say or a stop comes; false when nothing more will ever come (the
  // end of a script).
  virtual bool block(HostWait& wait) = 0;
  // How a poll with no key waits.
  virtual PollWait poll_wait() const { return PollWait::once_unless_written; }
  // Whether a read or a wait blocks once even when the first input answers it: the page shows its picture only
  // while it sleeps, so that a read shows it before it returns.
  virtual bool read_blocks_once() const { return false; }
};

// One key wait through `steps`: stopped when the reader has gone, keys_delivered once a read or a wait is answered
// (a poll may end unanswered), script_ended when no more input will come and the wait is not answered.
KeyWaitResult run_key_wait(HostWait& wait, WaitSteps& steps);
