// The screen modes and text output: the text cursor with its pending-wrap
// column, the item wrap, line ends, the text window and its scrolling; the
// clearing of the screen or viewport.
#include <algorithm>
#include <cstring>

#include "display/coordinates.h"
#include "display/display.h"
#include "display/font.h"
#include "display/glyph_masks.h"
#include "display/screen_writer.h"

namespace {

int last_row(const DisplayState& d) { return d.mode == graphics_mode ? graphics_text_rows : text_mode_rows; }

uint8_t current_attribute(const DisplayState& d) { return text_attribute(d.text_colour, d.text_background); }

void blank_text_rows(DisplayState& d, int top, int bottom) {
  if (d.mode == graphics_mode) {
    const RowRange rows = text_row_pixels(top, bottom);
    fill_area(d, {0, rows.top, screen_width - 1, rows.bottom}, whole_screen, 0);
  } else {
    fill_cell_rows(d, top, bottom, TextCell{' ', current_attribute(d)});
  }
}

void scroll_text_window(DisplayState& d) {
  int top = d.window_top, bottom = d.window_bottom;
  if (bottom > top) {
    if (d.mode == graphics_mode) {
      move_pixel_rows(d, (top - 1) * cell_height, top * cell_height, (bottom - top) * cell_height);
    } else {
      move_cell_rows(d, top, top + 1, bottom - top);
    }
  }
  blank_text_rows(d, bottom, bottom);
}

void line_end(DisplayState& d) {
  d.text_column = 1;
  if (d.text_row == d.window_bottom || d.text_row == last_row(d)) {
    d.text_row = d.window_bottom;
    scroll_text_window(d);
  } else {
    ++d.text_row;
  }
}

// Writes `count` characters (none of them a control code) from the text cursor on, which all fit on its row.
void write_characters(DisplayState& d, const uint8_t* characters, int count) {
  if (d.mode == graphics_mode) {
    paint_glyphs(d, d.text_row, d.text_column, characters, count, d.text_colour);
  } else {
    put_cells(d, d.text_row, d.text_column, characters, count, current_attribute(d));
  }
  d.text_column += count;
}

void obey_control(DisplayState& d, uint8_t code) {
  switch (code) {
    case 7: break;  // the bell is silent
    case 9:
      if (d.text_column == pending_wrap_column) line_end(d);
      d.text_column = ((d.text_column - 1) / 8 + 1) * 8 + 1;
      break;
    case 10:
    case 13: line_end(d); break;
    case 11:
      d.text_row = d.window_top;
      d.text_column = 1;
      break;
    case 12:
      blank_text_rows(d, d.window_top, d.window_bottom);
      d.text_row = d.window_top;
      d.text_column = 1;
      break;
    case 28:
      if (d.text_column < text_columns) ++d.text_column;
      break;
    case 29:
      if (d.text_column > 1) d.text_column = std::min(d.text_column - 1, text_columns);
      break;
    case 30:
      // From the last row, below the window, up leads into the window's bottom row.
      if (d.text_row > d.window_bottom) d.text_row = d.window_bottom;
      else if (d.text_row > d.window_top) --d.text_row;
      break;
    case 31:
      if (d.text_row < d.window_bottom) ++d.text_row;
      break;
  }
}

// The control codes 7, 9-13 and 28-31 as bits.
constexpr uint32_t control_codes = 1u << 7 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 | 1u << 28 | 1u << 29 |
                                   1u << 30 | 1u << 31;
inline bool is_control(uint8_t c) { return c < 32 && (control_codes >> c & 1) != 0; }

// The first position in [from, to) that holds a control code, or `to`: eight characters at a time while none of
// them is below 32.
size_t end_of_printable(const uint8_t* characters, size_t from, size_t to) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  size_t i = from;
  for (; i + 8 <= to; i += 8) {
    uint64_t word;
    std::memcpy(&word, characters + i, sizeof word);
    if (((word - 32 * ones) & ~word & highs) != 0) break;  // a character below 32 among them
  }
  while (i < to && !is_control(characters[i])) ++i;
  return i;
}

}  // namespace

GlyphMasks::GlyphMasks() {
  for (int g = 0; g < 256; ++g) {
    for (int r = 0; r < cell_height; ++r) {
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = (font_glyphs[g][r] & (0x80 >> i)) ? 0xFF : 0x00;
      std::memcpy(&rows[g][r], bytes, 8);
    }
  }
}
const GlyphMasks glyph_masks;

void set_screen_mode(DisplayState& d, int mode) {
  if (mode != graphics_mode && mode != text_mode) return report_error(d, illegal_function_call);
  d.mode = mode;
  if (mode == graphics_mode) {
    fill_area(d, whole_screen, whole_screen, 0);
    d.text_colour = 15;
    d.window_bottom = graphics_text_rows - 1;
  } else {
    fill_cell_rows(d, 1, text_mode_rows, TextCell{' ', 7});
    d.text_colour = 7;
    d.window_bottom = text_mode_rows - 1;
  }
  d.text_background = 0;
  d.pen_colour = d.text_colour;
  d.text_row = d.text_column = 1;
  d.window_top = 1;
  d.viewport_left = d.viewport_top = 0;
  d.viewport_right = screen_width - 1;
  d.viewport_bottom = screen_height - 1;
  d.origin_x = d.origin_y = 0;
  d.viewport_set = false;
  d.cursor_x = 320;
  d.cursor_y = 240;
  d.world_set = false;
  d.world_cursor_x = d.world_cursor_y = 0;
  d.macro = MacroState{};
}

void set_text_colour(DisplayState& d, int foreground, int background) {
  if (d.mode == graphics_mode) {
    if (foreground < 0 || foreground > 15 || background != no_colour) return report_error(d, illegal_function_call);
    d.text_colour = foreground;
    return;
  }
  if (foreground < 0 || foreground > 31 || (background != no_colour && (background < 0 || background > 15)))
    return report_error(d, illegal_function_call);
  d.text_colour = foreground;
  if (background != no_colour) d.text_background = background;
}

void move_text_cursor(DisplayState& d, int row, int column) {
  bool row_ok = (row >= d.window_top && row <= d.window_bottom) || row == last_row(d);
  if (column < 1 || column > text_columns || !row_ok) return report_error(d, illegal_function_call);
  d.text_row = row;
  d.text_column = column;
}

int text_cursor_row(const DisplayState& d) {
  if (d.text_column != pending_wrap_column) return d.text_row;
  return d.text_row == d.window_bottom || d.text_row == last_row(d) ? d.window_bottom : d.text_row + 1;
}

int text_cursor_column(const DisplayState& d) { return d.text_column == pending_wrap_column ? 1 : d.text_column; }

void print_text(DisplayState& d, std::string_view text) {
  if (text.empty()) return;
  int columns_left = text_columns - d.text_column + 1;
  if (d.text_column != 1 && (static_cast<int>(text.size()) > columns_left || text.size() >= 256)) line_end(d);
  const uint8_t* characters = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    if (is_control(characters[i])) {
      obey_control(d, characters[i++]);
      continue;
    }
    if (d.text_column == pending_wrap_column) line_end(d);
    // The characters up to the next control code that fit on the row, written together.
    const size_t room = static_cast<size_t>(pending_wrap_column - d.text_column);
    const size_t end = end_of_printable(characters, i + 1, std::min(size, i + room));
    write_characters(d, characters + i, static_cast<int>(end - i));
    i = end;
  }
}

void print_line(DisplayState& d, std::string_view text) {
  print_text(d, text);
  line_end(d);
}

void print_number(DisplayState& d, std::string_view format, int value) {
  if (format.empty() || format.find_first_not_of('#') != std::string_view::npos)
    return report_error(d, illegal_function_call);
  if (value < -32768 || value > 32767) return report_error(d, overflow);
  std::string digits = std::to_string(value);
  if (digits.size() > format.size()) {
    digits = "%" + digits;
  } else {
    digits.insert(0, format.size() - digits.size(), ' ');
  }
  print_text(d, digits);
}

void set_text_window(DisplayState& d, int top, int bottom) {
  if (top < 1 || top > bottom || bottom > last_row(d)) return report_error(d, illegal_function_call);
  d.window_top = top;
  d.window_bottom = bottom;
  d.text_row = top;
  d.text_column = 1;
}

void reset_text_window(DisplayState& d) {
  d.window_top = 1;
  d.window_bottom = last_row(d);
  d.text_row = d.text_column = 1;
}

void clear(DisplayState& d) {
  if (d.mode != graphics_mode) {
    // The text screen: every cell blank in the current background, the cursor at the window's top.
    fill_cell_rows(d, 1, text_mode_rows, TextCell{' ', text_attribute(d.text_colour & 15, d.text_background)});
    d.text_row = d.window_top;
    d.text_column = 1;
    return;
  }
  if (d.viewport_set) {
    fill_area(d, viewport_area(d), viewport_area(d), 0);
  } else {
    fill_area(d, whole_screen, whole_screen, 0);
    d.text_row = d.window_top;
    d.text_column = 1;
  }
  move_to_viewport_centre(d);
  refit_world_cursor(d);
  d.macro = MacroState{};
  d.pen_colour = d.text_colour & 15;
}
