// The state of one run of the display: the screen in either mode, the text
// cursor and window, colours, viewport, world window, graphics cursor, the
// macro pen, the key queue with its shift-state byte, and the error switch.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr int graphics_mode = 12;
constexpr int text_mode = 0;
constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int text_columns = 80;
constexpr int graphics_text_rows = 30;
constexpr int text_mode_rows = 25;
constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr int pending_wrap_column = 81;
constexpr int no_colour = -1;  // an optional colour argument left out

// Error codes, with the messages of error_message().
constexpr int illegal_function_call = 5;
constexpr int overflow = 6;
constexpr int out_of_memory = 7;

// Bits of the shift-state byte.
constexpr int num_lock_bit = 32;
constexpr int caps_lock_bit = 64;

// Keys the queue holds before further presses are dropped, as a full
// keyboard buffer drops them.
constexpr int key_queue_capacity = 15;

// Scan codes of the extended keys.
namespace scan {
constexpr int f1 = 59, f10 = 68, home = 71, up = 72, page_up = 73, left = 75, keypad_5 = 76, right = 77,
              end = 79, down = 80, page_down = 81, insert = 82, del = 83;
}

// A rectangle of screen pixels, both corners included.
struct ScreenArea {
  int left, top, right, bottom;
};
constexpr ScreenArea whole_screen = {0, 0, screen_width - 1, screen_height - 1};
constexpr ScreenArea no_area = {0, 0, -1, -1};

// A band of pixel rows, both ends included; none when top > bottom.
struct RowRange {
  int top, bottom;
};

// A key that a page's wait takes, for a host that offers keys to a reader without a keyboard: the key string as
// the page compares it (letters in capitals), and the part of the screen where a tap gives it (no_area: none).
struct OfferedKey {
  std::string_view key;
  ScreenArea tap_area = no_area;
};

// What a page offers while it waits: a name for its screen (a picture of it is named after it), the keys that do
// something there, and whether it takes letters typed as well. A page offers before each wait; the offer names
// constant tables that last as long as the program.
struct KeyOffer {
  std::string_view screen_name;
  std::span<const OfferedKey> keys;
  bool takes_letters = false;
};

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
};

// A text cell's attribute byte: the foreground colour in the low four bits, the background in the next three,
// and the blink bit (a foreground colour of 16 or more) on top.
inline uint8_t text_attribute(int foreground, int background) {
  return static_cast<uint8_t>((background & 7) * 16 + (foreground & 15) + (foreground >= 16 ? 128 : 0));
}
inline uint8_t attribute_foreground(uint8_t attribute) { return attribute & 15; }
inline uint8_t attribute_background(uint8_t attribute) { return (attribute >> 4) & 7; }
inline bool attribute_blinks(uint8_t attribute) { return (attribute & 128) != 0; }

struct MacroState {
  int macro_scale = 0;  // 0: unscaled
  int macro_angle = 0;
  bool rotation_on = false;
  float turn_cos = 1, turn_sin_up = 0, turn_sin_across = 0;
  bool prefix_no_draw = false;  // B
  bool prefix_no_move = false;  // N
  uint8_t fraction_x = 128, fraction_y = 128;
};

// One key in the queue: an ordinary key's character code, or an extended
// key's scan code.
struct QueuedKey {
  bool extended = false;
  uint8_t code = 0;
};

// What a host delivers: one physical key press.
enum class KeyKind {
  character,  // code: the code page 437 byte typed with the locks off (letters get their case swapped under Caps Lock)
  extended,   // code: the scan code of a cursor, editing or function key
  keypad,     // code: 0-9 for the digit keys, 10 for the point; Num Lock decides digit or cursor key
  modifier,   // Shift, Ctrl or Alt pressed alone: ends a wait, queues nothing
  num_lock,   // toggles the Num Lock bit
  caps_lock,  // toggles the Caps Lock bit
};

struct KeyEvent {
  KeyKind kind = KeyKind::character;
  int code = 0;
};

// The host of a run (display/display_host.h), which the state names but pages never call.
class DisplayHost;

struct DisplayState {
  int mode = text_mode;

  std::vector<uint8_t> pixels = std::vector<uint8_t>(screen_width * screen_height, 0);
  std::array<TextCell, text_columns * text_mode_rows> cells{};

  // Text cursor, window and colours.
  int text_row = 1, text_column = 1;
  int window_top = 1, window_bottom = 24;
  int text_colour = 7, text_background = 0;

  // Viewport (screen pixels, inclusive) and origin.
  int viewport_left = 0, viewport_top = 0, viewport_right = screen_width - 1, viewport_bottom = screen_height - 1;
  int origin_x = 0, origin_y = 0;
  bool viewport_set = false;

  // Graphics cursor, in screen pixels.
  int cursor_x = 320, cursor_y = 240;

  // World window.
  bool world_set = false;
  bool world_screen_orientation = true;
  double world_x1 = 0, world_y1 = 0, world_x2 = 1, world_y2 = 1;
  double world_cursor_x = 0, world_cursor_y = 0;

  int pen_colour = 7;
  MacroState macro;

  // Integer variables that macros refer to with "=" and a handle, and each variable's handle, so that registering
  // one again finds its handle at once however many there are.
  std::vector<const int16_t*> integer_variables;
  std::unordered_map<const int16_t*, int> integer_variable_handles;

  // Keyboard.
  std::vector<QueuedKey> key_queue;
  int shift_state = 0;
  uint64_t key_presses = 0;  // every press, lock and modifier keys included
  DisplayHost* host = nullptr;
  const KeyOffer* key_offer = nullptr;  // what the page offers at its wait, or nothing yet
  // The recording of the wait under way: the presses accepted since the host was asked (a press that a full queue
  // drops is not among them), and whether the locks at the start have been written at the head of the recording.
  std::vector<KeyEvent> wait_presses;
  bool start_locks_recorded = false;

  // Errors.
  bool skip_errors = false;  // the error-skipping policy
  int last_error = 0;
  uint64_t error_count = 0;

  // The largest number of pending runs the flood fill may hold; 0 means as many as memory allows.
  size_t fill_store_limit = 0;

  // The rows of the screen as shown (a text cell's are the sixteen rows of its glyph) written since the host last
  // showed it, and whether there are any: set by the screen writer alone, as it writes; cleared by screen_shown.
  RowRange changed_rows = {0, screen_height - 1};
  bool screen_changed = true;
};
