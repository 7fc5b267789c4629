// What the terminal sends the program, read by the program itself: the keys the reader types, kept in order in
// the program's own queue, and the answers to the questions the program asked the terminal, which are never keys.
// Everything with the shape of an answer (a CSI sequence with a private marker, CSI ... t, the graphics protocol's
// application program command, which is the kitty graphics reply, and a fragment of one cut off at the end of a
// burst) is taken out of the keys whenever it comes.
#pragma once

#include <string>
#include <string_view>

// How long bytes that may begin a longer sequence wait for the rest: a lone Esc, or the first bytes of a character
// cut apart by a read, as long as a terminal takes to send a key's whole sequence, a sequence begun as long as a slow network connection may cut an answer apart.
constexpr int lone_escape_hold_ms = 25;
constexpr int sequence_hold_ms = 300;

// A sequence is at most this long; the bytes of a longer one are dropped, all but its end.
constexpr size_t longest_sequence = 512;

// The byte filter between the terminal and the keys: where it stands in a sequence that a burst left unfinished.
struct AnswerFilter {
  enum class State { ground, escape, csi, command, command_escape, character };
  State state = State::ground;
  std::string sequence;      // the sequence so far (its first longest_sequence bytes)
  bool answer_shape = false;  // a private marker (CSI ?, CSI >, CSI =) or an application program command
  bool carried = false;      // the sequence began in an earlier burst
  long long held_since_ms = 0;  // when the burst that left it unfinished came
};

// What bursts of terminal input held: the keys, as the terminal sent them, and the answers (each whole sequence,
// one after another).
struct FilteredInput {
  std::string keys;
  std::string answers;
};

// Takes one burst (the bytes of one read) that came at `now_ms`: its keys and answers are appended to `out`; a
// sequence it leaves unfinished is held for the next burst. A sequence held from an earlier burst goes on only
// with the bytes an answer goes on with (digits, ';', ':', and its final byte); anything else drops it.
void filter_terminal_input(AnswerFilter& filter, std::string_view burst, long long now_ms, FilteredInput& out);

// Ends a held sequence whose time is up: a lone Esc is the Esc key, a character's first bytes go to the keys as sent, "ESC [" alone goes to the keys as sent, and
// any other unfinished sequence (a cut-off answer) is dropped. Nothing happens before the time is up.
void release_held_input(AnswerFilter& filter, long long now_ms, FilteredInput& out);

// Milliseconds until the held sequence's time is up (0 when it is), or -1 when nothing is held.
int held_input_wait_ms(const AnswerFilter& filter, long long now_ms);

// Whether `answers` holds the primary device attributes' answer (CSI ? ... c), which the terminal sends after
// the answers to every question asked before it.
bool holds_device_attributes(std::string_view answers);

// How many of the front of `keys` may be handed on in one piece of at most `most` bytes: all when they fit, else
// the most that cut no character's bytes apart and no sequence (a cut falls before the Esc that begins one, and
// before a run of Escs), so that the one reading them never sees half a key at the end of what it has. Where no
// such cut lies within `most`, `most`.
size_t whole_keys_length(std::string_view keys, size_t most);

// The program's monotonic clock, in milliseconds.
long long monotonic_ms();

// The terminal's input as the program reads it: its descriptor, the filter, the keys not yet handed on and the
// answers not yet read.
struct TerminalReader {
  int in = -1;
  AnswerFilter filter;
  FilteredInput waiting;
  bool lost = false;  // end of file or an error: the terminal is gone
};

// Reads every byte waiting on the reader's descriptor, without blocking (each read follows a poll that found
// input), through the filter, and releases a held sequence whose time is up. At most `limit` bytes are taken at
// once, so that a flood of input cannot hold the program.
void read_terminal_input(TerminalReader& reader, size_t limit = 1 << 16);

// Blocks until the reader's descriptor has input or is lost, `wake_fd` (when not -1) is readable, a held
// sequence's time is up, or `timeout_ms` passes (-1: no limit); whether `wake_fd` was readable.
bool wait_for_terminal_input(const TerminalReader& reader, int wake_fd, int timeout_ms);
