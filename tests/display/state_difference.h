// Compares two display states field by field, for the checks that a rejected
// call changed nothing.
#pragma once

#include <sstream>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "support/test_support.h"

// Describes the first field (or pixel, or cell) where two display states differ, or returns "" when they agree.
// The error fields (last_error, error_count) are left out: a rejected call is expected to set them.
inline std::string state_difference(const DisplayState& before, const DisplayState& after) {
  std::ostringstream out;
  auto field = [&](const char* name, auto a, auto b) {
    if (out.tellp() == 0 && !(a == b)) out << name << " changed from " << a << " to " << b;
  };
  field("mode", before.mode, after.mode);
  field("text_row", before.text_row, after.text_row);
  field("text_column", before.text_column, after.text_column);
  field("window_top", before.window_top, after.window_top);
  field("window_bottom", before.window_bottom, after.window_bottom);
  field("text_colour", before.text_colour, after.text_colour);
  field("text_background", before.text_background, after.text_background);
  field("viewport_left", before.viewport_left, after.viewport_left);
  field("viewport_top", before.viewport_top, after.viewport_top);
  field("viewport_right", before.viewport_right, after.viewport_right);
  field("viewport_bottom", before.viewport_bottom, after.viewport_bottom);
  field("origin_x", before.origin_x, after.origin_x);
  field("origin_y", before.origin_y, after.origin_y);
  field("viewport_set", before.viewport_set, after.viewport_set);
  field("cursor_x", before.cursor_x, after.cursor_x);
  field("cursor_y", before.cursor_y, after.cursor_y);
  field("world_set", before.world_set, after.world_set);
  field("world_screen_orientation", before.world_screen_orientation, after.world_screen_orientation);
  field("world_x1", before.world_x1, after.world_x1);
  field("world_y1", before.world_y1, after.world_y1);
  field("world_x2", before.world_x2, after.world_x2);
  field("world_y2", before.world_y2, after.world_y2);
  field("world_cursor_x", before.world_cursor_x, after.world_cursor_x);
  field("world_cursor_y", before.world_cursor_y, after.world_cursor_y);
  field("pen_colour", before.pen_colour, after.pen_colour);
  field("macro_scale", before.macro.macro_scale, after.macro.macro_scale);
  field("macro_angle", before.macro.macro_angle, after.macro.macro_angle);
  field("rotation_on", before.macro.rotation_on, after.macro.rotation_on);
  field("turn_cos", before.macro.turn_cos, after.macro.turn_cos);
  field("turn_sin_up", before.macro.turn_sin_up, after.macro.turn_sin_up);
  field("turn_sin_across", before.macro.turn_sin_across, after.macro.turn_sin_across);
  field("prefix_no_draw", before.macro.prefix_no_draw, after.macro.prefix_no_draw);
  field("prefix_no_move", before.macro.prefix_no_move, after.macro.prefix_no_move);
  field("fraction_x", int(before.macro.fraction_x), int(after.macro.fraction_x));
  field("fraction_y", int(before.macro.fraction_y), int(after.macro.fraction_y));
  field("shift_state", before.shift_state, after.shift_state);
  field("queued keys", before.key_queue.size(), after.key_queue.size());
  if (out.tellp() != 0) return out.str();
  for (size_t i = 0; i < before.cells.size(); ++i) {
    if (before.cells[i].character != after.cells[i].character || before.cells[i].attribute != after.cells[i].attribute) {
      out << "text cell (" << i / text_columns + 1 << "," << i % text_columns + 1 << ") changed";
      return out.str();
    }
  }
  return first_difference(before.pixels, after.pixels);
}
