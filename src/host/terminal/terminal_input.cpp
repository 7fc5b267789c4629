#include "host/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

using State = AnswerFilter::State;

constexpr char escape = '\x1b';

bool is_parameter(char c) { return c >= 0x30 && c <= 0x3f; }
bool is_intermediate(char c) { return c >= 0x20 && c <= 0x2f; }
bool is_final(char c) { return c >= 0x40 && c <= 0x7e; }
bool is_number_part(char c) { return (c >= '0' && c <= '9') || c == ';' || c == ':'; }

// The finals a key's sequence ends with (cursor keys, Home and End, F1-F4, the "~" keys), which a key cut apart by
// a slow connection may still bring.
bool is_key_final(char c) { return std::string_view("ABCDFHPQRS~").find(c) != std::string_view::npos; }

void begin_sequence(AnswerFilter& f) {
  f.state = State::escape;
  f.sequence.assign(1, escape);
  f.answer_shape = false;
  f.carried = false;
}

void append(AnswerFilter& f, char c) {
  if (f.sequence.size() < longest_sequence) f.sequence += c;
}

// A sequence cut off by a byte that cannot go on with it, or by the end of its time: an answer's shape, or any
// sequence with parameters (no key's sequence comes apart), is dropped; "ESC [" alone goes to the keys as sent.
void abandon(AnswerFilter& f, FilteredInput& out) {
  if (!f.answer_shape && f.sequence.size() <= 2) out.keys += f.sequence;
  f.state = State::ground;
  f.sequence.clear();
}

// A whole sequence: an answer, or else a key's sequence for the keys.
void complete(AnswerFilter& f, char final, FilteredInput& out) {
  append(f, final);
  bool answer = f.answer_shape || (f.state == State::csi && final == 't');
  if (f.sequence.size() >= longest_sequence) {
    // Too long for any key or answer: dropped.
  } else if (answer) {
    out.answers += f.sequence;
  } else {
    out.keys += f.sequence;
  }
  f.state = State::ground;
  f.sequence.clear();
}

// Whether a byte may go on with a CSI sequence begun in an earlier burst: an answer goes on with its numbers and
// its final; a key with its final.
bool may_go_on(const AnswerFilter& f, char c) {
  if (is_number_part(c) || (f.sequence.size() == 2 && c >= '<' && c <= '?')) return true;
  if (f.answer_shape) return c == 'c' || c == 'S';
  return c == 't' || is_key_final(c);
}

// One byte inside a CSI sequence; false when the byte ends the sequence without belonging to it (it is then read
// again from the ground).
bool csi_byte(AnswerFilter& f, char c, FilteredInput& out) {
  if (f.carried && !may_go_on(f, c)) {
    abandon(f, out);
    return false;
  }
  if (f.sequence.size() == 2 && c >= '<' && c <= '?') {
    f.answer_shape = true;
    append(f, c);
  } else if (is_parameter(c) || is_intermediate(c)) {
    append(f, c);
  } else if (is_final(c)) {
    complete(f, c, out);
  } else {
    abandon(f, out);
    return false;
  }
  return true;
}

// How many bytes the character that `lead` begins has in UTF-8 (1 for a byte that begins none).
size_t character_length(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  return b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 1;
}

// One byte of a character begun: the character goes to the keys whole, and so do its first bytes as they came
// when a byte that cannot go on with it ends it (that byte is then read again from the ground).
bool character_byte(AnswerFilter& f, char c, FilteredInput& out) {
  const bool goes_on = (static_cast<unsigned char>(c) & 0xc0) == 0x80;
  if (goes_on) f.sequence += c;
  if (!goes_on || f.sequence.size() == character_length(f.sequence[0])) {
    out.keys += f.sequence;
    f.state = State::ground;
    f.sequence.clear();
  }
  return goes_on;
}

// One byte; false when it must be read again in the state it left.
bool filter_byte(AnswerFilter& f, char c, FilteredInput& out) {
  switch (f.state) {
    case State::ground:
      if (c == escape) {
        begin_sequence(f);
      } else if (character_length(c) > 1) {
        // A character's first byte: the keys take it whole, never cut apart at the end of a read.
        f.state = State::character;
        f.sequence.assign(1, c);
        f.carried = false;
      } else {
        out.keys += c;
      }
      return true;
    case State::character: return character_byte(f, c, out);
    case State::escape:
      if (c == '[') {
        f.state = State::csi;
        append(f, c);
      } else if (c == '_') {
        f.state = State::command;
        f.answer_shape = true;
        append(f, c);
      } else if (c == escape) {
        out.keys += escape;  // Esc, then the start of another sequence
        begin_sequence(f);
      } else {
        out.keys += escape;  // Esc before a key: the key with Alt, as ncurses reads it
        f.state = State::ground;
        f.sequence.clear();
        return false;
      }
      return true;
    case State::csi: return csi_byte(f, c, out);
    case State::command:
      if (f.sequence.size() == 2 && c != 'G') {
        // Not the graphics reply, the one command a terminal answers with: the reader's Alt+_, and the byte after
        // it is a key of its own.
        out.keys += f.sequence;
        f.state = State::ground;
        f.sequence.clear();
        return false;
      }
      if (c == escape) f.state = State::command_escape;
      else if (c == '\a') complete(f, c, out);
      else append(f, c);
      return true;
    case State::command_escape:
      if (c == '\\') {
        append(f, escape);
        complete(f, c, out);
        return true;
      }
      // The command cut off by another sequence: dropped, and the Esc begins the next one.
      begin_sequence(f);
      return false;
  }
  return true;
}

}  // namespace

void filter_terminal_input(AnswerFilter& filter, std::string_view burst, long long now_ms, FilteredInput& out) {
  for (size_t i = 0; i < burst.size();) {
    if (filter_byte(filter, burst[i], out)) ++i;
  }
  if (filter.state != State::ground) {
    filter.carried = true;
    filter.held_since_ms = now_ms;
  }
}

int held_input_wait_ms(const AnswerFilter& filter, long long now_ms) {
  if (filter.state == State::ground) return -1;
  const bool lone_escape = filter.state == State::escape || filter.state == State::character;
  long long left = filter.held_since_ms + (lone_escape ? lone_escape_hold_ms : sequence_hold_ms) - now_ms;
  return static_cast<int>(std::clamp(left, 0LL, static_cast<long long>(sequence_hold_ms)));
}

void release_held_input(AnswerFilter& filter, long long now_ms, FilteredInput& out) {
  if (held_input_wait_ms(filter, now_ms) != 0) return;
  if (filter.state == State::escape || filter.state == State::character) {
    out.keys += filter.sequence;
    filter.state = State::ground;
    filter.sequence.clear();
    return;
  }
  abandon(filter, out);
}

bool holds_device_attributes(std::string_view answers) {
  for (size_t at = answers.find("\x1b[?"); at != std::string_view::npos; at = answers.find("\x1b[?", at + 1)) {
    size_t end = at + 3;
    while (end < answers.size() && (is_parameter(answers[end]) || is_intermediate(answers[end]))) ++end;
    if (end < answers.size() && answers[end] == 'c') return true;
  }
  return false;
}

size_t whole_keys_length(std::string_view keys, size_t most) {
  if (keys.size() <= most) return keys.size();
  auto inside_character = [keys](size_t at) { return (static_cast<unsigned char>(keys[at]) & 0xc0) == 0x80; };
  size_t cut = most;
  while (cut > 0 && inside_character(cut)) --cut;
  // The last Esc before the cut (the first of a run of them) begins a key: the cut falls before it unless the key
  // ends first. No key's sequence is longer than longest_key, so an Esc further back began one that has ended.
  constexpr size_t longest_key = 32;
  size_t start = cut;
  while (start > 0 && cut - start < longest_key && keys[start - 1] != escape) --start;
  if (start > 0 && keys[start - 1] == escape) {
    size_t at = start - 1;
    while (at > 0 && keys[at - 1] == escape) --at;
    size_t end = at;
    while (end < cut && keys[end] == escape) ++end;
    if (end < cut && keys[end] == '[') {
      ++end;
      while (end < cut && !is_final(keys[end])) ++end;
    } else if (end < cut && keys[end] == 'O') {
      ++end;
    }
    ++end;  // the final byte, or the key that Alt goes with (its character's bytes are before the cut)
    if (end > cut) cut = at;
  }
  return cut > 0 ? cut : most;
}

long long monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void read_terminal_input(TerminalReader& reader, size_t limit) {
  size_t taken = 0;
  while (!reader.lost && taken < limit) {
    pollfd input{reader.in, POLLIN, 0};
    int ready = poll(&input, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if ((input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) break;
    char buffer[4096];
    ssize_t n = read(reader.in, buffer, std::min(sizeof buffer, limit - taken));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      reader.lost = true;  // end of file, or the terminal hung up
      break;
    }
    taken += static_cast<size_t>(n);
    filter_terminal_input(reader.filter, std::string_view(buffer, static_cast<size_t>(n)), monotonic_ms(),
                          reader.waiting);
  }
  release_held_input(reader.filter, monotonic_ms(), reader.waiting);
}

bool wait_for_terminal_input(const TerminalReader& reader, int wake_fd, int timeout_ms) {
  int held = held_input_wait_ms(reader.filter, monotonic_ms());
  if (held >= 0) timeout_ms = timeout_ms < 0 ? held : std::min(timeout_ms, held);
  pollfd fds[2] = {{reader.in, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int n = poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
  return n > 0 && wake_fd >= 0 && (fds[1].revents & POLLIN) != 0;
}
