// The records and constants that pages, the shell and hosts share with the display layer: the screen's size and
// modes, areas and row bands, text cells, keys, error codes and what a page offers at its wait. The display state
// itself is the display layer's alone (display/display_state.h); outside src/display/ it is an incomplete type.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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

// What a square of a page's grid is.
enum class SquareKind {
  open,     // it takes an entry: the cursor can stand on it
  blocked,  // a blocked square
  given,    // it shows an entry given by the page, which the reader does not change
};

// No square: where an arrow key takes the cursor from a square the cursor never stands on.
constexpr int no_square = -1;

// A square of a page's grid, declared for the hosts that cannot tell it from the pixels: its grid row and column
// (from 1), the screen pixels it covers (to the middle of the lines around it, so that a page's squares tile its
// grid), what it is, and, for each arrow key, the index in the offer's squares of the square the cursor goes to
// from it, so that a host finds the arrow keys from the cursor's square to another without the page's rules.
struct DeclaredSquare {
  int grid_row = 0, grid_column = 0;
  ScreenArea area = no_area;
  SquareKind kind = SquareKind::open;
  int up = no_square, down = no_square, left = no_square, right = no_square;
};

// A small text that a page draws in pixels rather than in text cells (the crossword's clue numbers): its
// characters, the grid row and column of the square it belongs to, and the screen pixels it is drawn in.
struct SmallText {
  std::string_view text;
  int grid_row = 0, grid_column = 0;
  ScreenArea area = no_area;
};

// Where a page's cursor stands at its wait: the grid row and column of its square, the square's screen pixels,
// and the screen pixels of the mark that shows it (the puzzles' underline).
struct DeclaredCursor {
  int grid_row = 0, grid_column = 0;
  ScreenArea square_area = no_area;
  ScreenArea mark_area = no_area;
};

// What a page offers while it waits: a name for its screen (a picture of it is named after it), the keys that do
// something there, and whether it takes letters typed as well. A page offers before each wait; the offer names
// constant tables that last as long as the program.
struct KeyOffer {
  std::string_view screen_name;
  std::span<const OfferedKey> keys;
  bool takes_letters = false;
  // The squares of the page's grid (a tap on one gives the arrow keys to it from the cursor's square) and the small
  // texts it draws in pixels; constant tables, like the keys.
  std::span<const DeclaredSquare> squares = {};
  std::span<const SmallText> small_texts = {};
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

// The display of one run, held by reference and changed only through the display layer's operations.
struct DisplayState;
