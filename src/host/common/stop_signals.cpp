/*
 * Signal handlers record an arrival in a flag and write a byte to a non-blocking pipe, so that a
 * host polling the pipe wakes up. A host calls catch_signals first, polls wake_pipe_fd, drains the
 * pipe after the wait and reads the flags to learn what came. The stop flag stays set once raised,
 * while a wake flag is cleared when taken.
 */
#include "host/common/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

volatile std::sig_atomic_t stop_arrived = 0;
volatile std::sig_atomic_t wake_arrived[NSIG] = {};
int wake_pipe[2] = {-1, -1};
struct sigaction saved_actions[NSIG];
bool caught[NSIG] = {};

void write_wake_byte() {
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    // A full pipe drops the byte without blocking the handler, which loses nothing: the bytes
    // already there wake the poll.
    ssize_t written = ::write(wake_pipe[1], &byte, 1);
    (void)written;
  }
}

extern "C" void on_stop_signal(int) {
  // The write may change errno, which the interrupted code may be about to read.
  int saved = errno;
  stop_arrived = 1;
  write_wake_byte();
  errno = saved;
}

extern "C" void on_wake_signal(int number) {
  int saved = errno;
  if (number > 0 && number < NSIG) wake_arrived[number] = 1;
  write_wake_byte();
  errno = saved;
}

bool open_wake_pipe() {
  if (wake_pipe[0] >= 0) return true;
  if (::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) == 0) return true;
  wake_pipe[0] = wake_pipe[1] = -1;
  return false;
}

}  // namespace

bool catch_signals(const CaughtSignal* signals, int count) {
  bool piped = open_wake_pipe();
  for (int i = 0; i < count; ++i) {
    int number = signals[i].number;
    if (number <= 0 || number >= NSIG) continue;
    struct sigaction current {};
    sigaction(number, nullptr, &current);
    if (signals[i].stops && current.sa_handler == SIG_IGN) continue;
    // A signal caught again keeps what it did before it was first caught.
    if (!caught[number]) saved_actions[number] = current;
    struct sigaction action {};
    action.sa_handler = signals[i].stops ? on_stop_signal : on_wake_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal cuts a wait short
    sigaction(number, &action, nullptr);
    caught[number] = true;
  }
  return piped;
}

void restore_caught_signals() {
  // Handlers go back before the pipe closes, so none of them writes to a descriptor number that
  // has been closed and perhaps reused.
  for (int number = 1; number < NSIG; ++number)
    if (caught[number]) sigaction(number, &saved_actions[number], nullptr), caught[number] = false;
  for (int& fd : wake_pipe)
    if (fd >= 0) ::close(fd), fd = -1;
}

bool stop_signal_received() { return stop_arrived != 0; }

bool wake_signal_pending(int number) { return number > 0 && number < NSIG && wake_arrived[number] != 0; }

bool take_wake_signal(int number) {
  if (!wake_signal_pending(number)) return false;
  // Several arrivals before this point count as one.
  wake_arrived[number] = 0;
  return true;
}

int wake_pipe_fd() { return wake_pipe[0]; }

void drain_wake_pipe() {
  char drained[64];
  // Ends when the empty pipe makes read fail instead of block, which relies on O_NONBLOCK.
  if (wake_pipe[0] >= 0)
    while (::read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
}
