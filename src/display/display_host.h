// The host contract: what a host of a run is asked, and the one door through which it hands the run its keys.
// The shell, which owns the run, and the hosts include it; pages do not.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "display/display_types.h"

// The screen as a host reads it: read-only accessors of the display, the only way a host sees what is inside it.
// The screen's mode: graphics_mode (the pixels show) or text_mode (the cells show).
int screen_mode(const DisplayState& d);
// The graphics screen's colour numbers (0-15), screen_width x screen_height, row by row from the top left.
std::span<const uint8_t> screen_pixels(const DisplayState& d);
// The text screen's cells, text_columns x text_mode_rows, row by row from the top left.
std::span<const TextCell> screen_cells(const DisplayState& d);
// The colour that text is printed in now.
int text_colour(const DisplayState& d);
// Where the page's cursor stands at this wait (declare_cursor), or nullptr when the page declared none.
const DeclaredCursor* declared_cursor(const DisplayState& d);
// Whether anything has been written since the host last showed the screen (changed_rows, below, says where).
bool screen_changed(const DisplayState& d);
// What the page offers at its wait (offer_keys), or nullptr before its first offer.
const KeyOffer* key_offer(const DisplayState& d);
// The errors met so far while the error-skipping policy was on, and the code of the last one (0: none yet).
uint64_t error_count(const DisplayState& d);
int last_error(const DisplayState& d);

// What a host is asked for when the program wants a key.
enum class KeyWait {
  read,  // read_key with an empty queue: deliver at least one key press before returning
  wait,  // wait_for_key: deliver at least one new key press before returning
  poll,  // poll_key: deliver what has arrived; may block briefly while nothing happens
};

// How a run ended.
enum class RunEnding {
  exit_page,       // the program ended by itself with its exit page
  host_closed,     // the reader closed the window or the terminal, or the process was told to end; the exit page
                   // was drawn after it
  fatal_error,     // an error before the error-skipping policy was in force; error_code tells which
  keys_exhausted,  // no host, or a host with no more keys to give, while the program waited
};

// What a host's key wait came to.
enum class KeyWaitResult {
  keys_delivered,  // the presses that arrived were delivered (for a read or a wait, at least one)
  reader_closed,   // the window or the terminal was closed, lost, or the process was told to end
  script_ended,    // the host has no more keys to give
};

// The keyboard's lock keys as a host finds them.
struct HostLocks {
  bool num_lock = false;
  bool caps_lock = false;
};

// One key wait as its host sees it: the display as the program left it, to read; what the program asks for; and
// the only things a host may do to the run: press a key, offer the keyboard's locks, say that it has shown the
// screen. A class rather than a record, since it is the host's one door to the run: the state it writes into is
// held out of the host's reach, so that the compiler refuses a host that would write a field itself.
class HostWait {
 public:
  // Begins a wait on `display`: the presses from here on are the wait's. Whoever holds the state writable begins
  // one (the display layer at each ask of its host); a host is only ever handed one.
  HostWait(DisplayState& display, KeyWait kind);
  HostWait(const HostWait&) = delete;
  HostWait& operator=(const HostWait&) = delete;

  // The display as it stands, read-only.
  const DisplayState& display() const { return display_; }
  // What the program asks for.
  KeyWait kind() const { return kind_; }
  // One key press: the display layer applies the locks as the shift-state byte stands, queues it (a full queue
  // drops it) and records it for the run.
  void press_key(const KeyEvent& key);
  // The keyboard's locks as the host finds them: taken into the shift-state byte (its other bits stay) when no key
  // has been pressed in the run yet, else ignored; whether they were taken.
  bool offer_host_locks(HostLocks locks);
  // Whether the wait has what it asks for: a key pressed since it began (a modifier, a lock key or a press that a
  // full queue dropped among them) or, for a read or a poll, a key in the queue. A host returns keys_delivered for
  // a read or a wait once the wait is answered; a poll it may end unanswered.
  bool answered() const;
  // The rows written since the host last showed the screen (as changed_rows).
  RowRange changed_rows() const;
  // Tells the display layer that the host has shown the screen: the changed rows are forgotten.
  void screen_shown();

 private:
  DisplayState& display_;  // written only through the operations above
  KeyWait kind_;
  uint64_t presses_at_start_;
};

// The host of a run: shows the screen and delivers key presses. Only the display layer ends the run.
class DisplayHost {
 public:
  virtual ~DisplayHost() = default;
  // Shows a changed screen, delivers the presses that arrived through `wait` until it is answered (a poll may end
  // sooner) or says why not.
  virtual KeyWaitResult await_keys(HostWait& wait) = 0;
  // Called as the run ends, before it unwinds; a host that cannot unwind the program's stack ends the run here.
  virtual void stop_run(const DisplayState& /*display*/, RunEnding /*ending*/, int /*error_code*/) {}
  // Called after each wait at which presses were accepted, with those presses in order: the run's recording. The
  // first wait's presses are led by the lock toggles that give, from both locks off, the locks the run started with.
  virtual void keys_accepted(const DisplayState& /*display*/, const std::vector<KeyEvent>& /*presses*/) {}
};

// Thrown only by the display layer (its error reporting point and its key waits) and caught only by the
// program's entry point; pages never see it.
struct RunStopped {
  RunEnding ending;
  int error_code = 0;
};

// Gives the run its host, which is asked whenever the program waits for a key the queue cannot give.
void attach_host(DisplayState& d, DisplayHost& host);
// Takes the host away: a wait then ends the run as a spent script does.
void detach_host(DisplayState& d);
// The error-skipping policy: on, an error is counted and the operation that met it does nothing; off (as a run
// starts), an error ends the run.
void set_error_skipping(DisplayState& d, bool on);
// The keyboard's locks offered for the shift-state byte, by the one rule of HostWait::offer_host_locks.
bool offer_host_locks(DisplayState& d, HostLocks locks);

// One key press, with the locks applied as the shift-state byte stands, recorded for the wait under way: what
// HostWait::press_key does, for the owner of the state.
void press_key(DisplayState& d, const KeyEvent& key);
// The Caps Lock swap of a character: a-z and A-Z change case, nothing else does.
uint32_t caps_lock_swapped(uint32_t c);
// The rows written since the host last showed the screen, in the screen as shown (on the text screen, the sixteen
// pixel rows of each changed row of cells); none when top > bottom. A host shows these rows again, and no others.
RowRange changed_rows(const DisplayState& d);
// Tells the display layer that the screen has been shown: the changed rows are forgotten.
void screen_shown(DisplayState& d);

// Ends the run before the program ends by itself: the host may end it on the spot, else RunStopped is thrown.
[[noreturn]] void stop_run(DisplayState& d, RunEnding ending, int error_code);
