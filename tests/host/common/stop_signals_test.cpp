// The signals a host catches: a stop signal inherited as ignored stays ignored, a wake signal is caught all the
// same, each arrival wakes the wait through the pipe, and the restore puts back what each signal did before.
#include "host/common/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

using Handler = void (*)(int);

Handler current_handler(int number) {
  struct sigaction current {};
  sigaction(number, nullptr, &current);
  return current.sa_handler;
}

bool pipe_readable() {
  pollfd wait{wake_pipe_fd(), POLLIN, 0};
  return wake_pipe_fd() >= 0 && ::poll(&wait, 1, 0) == 1 && (wait.revents & POLLIN) != 0;
}

// Runs the body in a child, so that the signals it raises and the flags they set stay there; the child's status
// is the number of the first check that failed, 0 when all held.
int in_child(int (*body)()) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST(StopSignals, AStopSignalInheritedAsIgnoredIsLeftAlone) {
  EXPECT_EQ(in_child([]() -> int {
              std::signal(SIGTERM, SIG_IGN);
              const CaughtSignal signals[] = {{SIGTERM, true}, {SIGINT, true}};
              if (!catch_signals(signals, 2)) return 1;
              if (current_handler(SIGTERM) != SIG_IGN) return 2;
              if (current_handler(SIGINT) == SIG_DFL) return 3;
              std::raise(SIGTERM);
              if (stop_signal_received() || pipe_readable()) return 4;
              restore_caught_signals();
              if (current_handler(SIGTERM) != SIG_IGN || current_handler(SIGINT) != SIG_DFL) return 5;
              return 0;
            }),
            0);
}

TEST(StopSignals, AStopSignalSetsTheFlagAndWakesThePipeOnce) {
  EXPECT_EQ(in_child([]() -> int {
              const CaughtSignal signals[] = {{SIGUSR1, true}};
              if (!catch_signals(signals, 1) || wake_pipe_fd() < 0) return 1;
              if (stop_signal_received() || pipe_readable()) return 2;
              std::raise(SIGUSR1);
              if (!stop_signal_received() || !pipe_readable()) return 3;
              drain_wake_pipe();
              if (pipe_readable()) return 4;
              if (!stop_signal_received()) return 5;  // the stop stays, whatever the waits drained
              restore_caught_signals();
              if (current_handler(SIGUSR1) != SIG_DFL || wake_pipe_fd() != -1) return 6;
              return 0;
            }),
            0);
}

TEST(StopSignals, AWakeSignalIsCaughtEvenIgnoredAndTakenOnceWithoutStopping) {
  EXPECT_EQ(in_child([]() -> int {
              std::signal(SIGUSR2, SIG_IGN);
              const CaughtSignal signals[] = {{SIGUSR2, false}};
              if (!catch_signals(signals, 1)) return 1;
              if (current_handler(SIGUSR2) == SIG_IGN) return 2;
              std::raise(SIGUSR2);
              if (!wake_signal_pending(SIGUSR2) || !pipe_readable() || stop_signal_received()) return 3;
              if (!take_wake_signal(SIGUSR2) || take_wake_signal(SIGUSR2) || wake_signal_pending(SIGUSR2)) return 4;
              restore_caught_signals();
              if (current_handler(SIGUSR2) != SIG_IGN) return 5;
              return 0;
            }),
            0);
}

TEST(StopSignals, ASignalCaughtTwiceIsRestoredToWhatItDidFirst) {
  EXPECT_EQ(in_child([]() -> int {
              const CaughtSignal window[] = {{SIGINT, true}};
              const CaughtSignal terminal[] = {{SIGINT, true}, {SIGQUIT, true}};
              if (!catch_signals(window, 1)) return 1;
              int pipe_before = wake_pipe_fd();
              if (!catch_signals(terminal, 2) || wake_pipe_fd() != pipe_before) return 2;
              restore_caught_signals();
              if (current_handler(SIGINT) != SIG_DFL || current_handler(SIGQUIT) != SIG_DFL) return 3;
              return 0;
            }),
            0);
}

}  // namespace
