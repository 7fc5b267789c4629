// The key queue and the shift-state byte: what a host feeds in, and the
// reads, polls and waits of the program.
#include "display/display.h"
#include "display/display_host.h"
#include "display/display_state.h"

namespace {

// Scan codes of the keypad keys with Num Lock off, by key: 0-9, then the point.
constexpr uint8_t keypad_scan_codes[11] = {scan::insert, scan::end,  scan::down,     scan::page_down,
                                           scan::left,   scan::keypad_5, scan::right, scan::home,
                                           scan::up,     scan::page_up,  scan::del};

// Keeps an accepted press for the recording; the first is led by the locks the run started with, as toggles.
void record_press(DisplayState& d, const KeyEvent& key) {
  if (!d.start_locks_recorded) {
    d.start_locks_recorded = true;
    if (d.shift_state & num_lock_bit) d.wait_presses.push_back({KeyKind::num_lock, 0});
    if (d.shift_state & caps_lock_bit) d.wait_presses.push_back({KeyKind::caps_lock, 0});
  }
  d.wait_presses.push_back(key);
}

void queue_key(DisplayState& d, const KeyEvent& press, QueuedKey key) {
  if (static_cast<int>(d.key_queue.size()) >= key_queue_capacity) return;
  d.key_queue.push_back(key);
  record_press(d, press);
}

QueuedKey take_key(DisplayState& d) {
  QueuedKey key = d.key_queue.front();
  d.key_queue.erase(d.key_queue.begin());
  return key;
}

// Asks the host for keys; the run ends here when it has none to give or its reader has gone.
// A wait whose every press a full queue dropped still ended by them: a press that queues nothing stands for them
// in the recording.
void ask_host(DisplayState& d, KeyWait kind) {
  if (d.host == nullptr) stop_run(d, RunEnding::keys_exhausted, 0);
  d.wait_presses.clear();
  uint64_t presses_before = d.key_presses;
  HostWait wait(d, kind);
  switch (d.host->await_keys(wait)) {
    case KeyWaitResult::keys_delivered:
      if (kind == KeyWait::wait && d.wait_presses.empty() && d.key_presses != presses_before)
        record_press(d, {KeyKind::modifier, 0});
      if (!d.wait_presses.empty()) d.host->keys_accepted(d, d.wait_presses);
      return;
    case KeyWaitResult::reader_closed: stop_run(d, RunEnding::host_closed, 0);
    case KeyWaitResult::script_ended: stop_run(d, RunEnding::keys_exhausted, 0);
  }
}

}  // namespace

void press_key(DisplayState& d, const KeyEvent& key) {
  ++d.key_presses;
  switch (key.kind) {
    case KeyKind::character: {
      if (key.code < 1 || key.code > 255) return;
      uint32_t c = static_cast<uint32_t>(key.code);
      if (d.shift_state & caps_lock_bit) c = caps_lock_swapped(c);
      return queue_key(d, key, {false, static_cast<uint8_t>(c)});
    }
    case KeyKind::extended:
      if (key.code < 1 || key.code > 255) return;
      return queue_key(d, key, {true, static_cast<uint8_t>(key.code)});
    case KeyKind::keypad:
      if (key.code < 0 || key.code > 10) return;
      if (d.shift_state & num_lock_bit)
        return queue_key(d, key, {false, static_cast<uint8_t>(key.code == 10 ? '.' : '0' + key.code)});
      return queue_key(d, key, {true, keypad_scan_codes[key.code]});
    case KeyKind::modifier: return record_press(d, key);
    case KeyKind::num_lock:
      record_press(d, key);
      d.shift_state ^= num_lock_bit;
      return;
    case KeyKind::caps_lock:
      record_press(d, key);
      d.shift_state ^= caps_lock_bit;
      return;
  }
}

std::string read_key(DisplayState& d) {
  while (d.key_queue.empty()) ask_host(d, KeyWait::read);
  QueuedKey key = take_key(d);
  return std::string(1, key.extended ? '\0' : static_cast<char>(key.code));
}

// The host is asked only when no key is queued: keys that arrive meanwhile wait in the host until the queue is
// taken, so that a run's recording, played by a script, meets every key at the same moment.
std::string poll_key(DisplayState& d) {
  if (d.host != nullptr && d.key_queue.empty()) ask_host(d, KeyWait::poll);
  if (d.key_queue.empty()) return "";
  QueuedKey key = take_key(d);
  if (!key.extended) return std::string(1, static_cast<char>(key.code));
  return std::string{'\0', static_cast<char>(key.code)};
}

void wait_for_key(DisplayState& d) {
  uint64_t presses_before = d.key_presses;
  while (d.key_presses == presses_before) ask_host(d, KeyWait::wait);
}

void offer_keys(DisplayState& d, const KeyOffer& offer) {
  d.key_offer = &offer;
  d.page_cursor_declared = false;
}

void declare_cursor(DisplayState& d, const DeclaredCursor& cursor) {
  d.page_cursor = cursor;
  d.page_cursor_declared = true;
}

uint32_t caps_lock_swapped(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 'A' && c <= 'Z') return c + 32;
  return c;
}

HostWait::HostWait(DisplayState& display, KeyWait kind)
    : display_(display), kind_(kind), presses_at_start_(display.key_presses) {}

void HostWait::press_key(const KeyEvent& key) { ::press_key(display_, key); }

bool HostWait::offer_host_locks(HostLocks locks) { return ::offer_host_locks(display_, locks); }

bool HostWait::answered() const {
  if (display_.key_presses != presses_at_start_) return true;
  return kind_ != KeyWait::wait && !display_.key_queue.empty();
}

RowRange HostWait::changed_rows() const { return ::changed_rows(display_); }

void HostWait::screen_shown() { ::screen_shown(display_); }

bool offer_host_locks(DisplayState& d, HostLocks locks) {
  if (d.key_presses != 0) return false;
  d.shift_state = (d.shift_state & ~(num_lock_bit | caps_lock_bit)) | (locks.num_lock ? num_lock_bit : 0) |
                  (locks.caps_lock ? caps_lock_bit : 0);
  return true;
}

void attach_host(DisplayState& d, DisplayHost& host) { d.host = &host; }

void detach_host(DisplayState& d) { d.host = nullptr; }

int shift_state(const DisplayState& d) { return d.shift_state; }

void set_shift_state(DisplayState& d, int byte) {
  if (byte < 0 || byte > 255) return report_error(d, illegal_function_call);
  d.shift_state = byte;
}

std::string upper_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return out;
}
