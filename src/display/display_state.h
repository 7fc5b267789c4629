// The state of one run of the display: the screen in either mode, the text
// cursor and window, colours, viewport, world window, graphics cursor, the
// macro pen, the key queue with its shift-state byte, and the error switch.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/display_types.h"

struct MacroState {
  int macro_scale = 0;  // 0: unscaled
  int macro_angle = 0;
  bool rotation_on = false;
  float turn_cos = 1, turn_sin_up = 0, turn_sin_across = 0;
  bool prefix_no_draw = false;  // B
  bool prefix_no_move = false;  // N
  uint8_t fraction_x = 128, fraction_y = 128;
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
  DeclaredCursor page_cursor;           // where the page's cursor stands at its wait, when page_cursor_declared
  bool page_cursor_declared = false;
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
