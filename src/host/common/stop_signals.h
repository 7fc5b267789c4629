#pragma once

// The signals that end a run in the window and in the terminal, and the pipe that wakes a host's wait when one
// arrives. Their handlers only set a flag and write a byte into the pipe.

// One signal a host catches: a stop signal ends the run and is left alone where it was inherited as ignored; a
// wake signal (the terminal's size change) only marks its arrival and wakes the wait.
struct CaughtSignal {
  int number;
  bool stops;
};

// Opens the wake pipe (once) and catches each signal, keeping what it did before for restore_caught_signals;
// false if the pipe cannot be made, the signals caught all the same (a wait then only sees their flags).
bool catch_signals(const CaughtSignal* signals, int count);

// Puts back what each caught signal did before it was caught and closes the wake pipe.
void restore_caught_signals();

// Whether a stop signal has arrived since the program started.
bool stop_signal_received();

// Whether the wake signal has arrived since it was last taken; without taking it.
bool wake_signal_pending(int number);

// Whether the wake signal has arrived since it was last taken; takes it.
bool take_wake_signal(int number);

// The wake pipe's read end for a host's poll, or -1 where there is no pipe.
int wake_pipe_fd();

// Empties the wake pipe after a wait, so that the next wait blocks until the next signal.
void drain_wake_pipe();
