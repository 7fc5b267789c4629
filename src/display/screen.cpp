// The screen modes and text output: the text cursor with its pending-wrap
// column, the item wrap, line ends, the text window and its scrolling.
#include <algorithm>
#include <cstring>

#include "display/coordinates.h"
#include "display/display.h"
#include "display/font.h"

namespace {

int last_row(const DisplayState& d) { return d.mode == graphics_mode ? graphics_text_rows : text_mode_rows; }

uint8_t text_attribute(const DisplayState& d) {
  return static_cast<uint8_t>((d.text_background & 7) * 16 + (d.text_colour & 15) + (d.text_colour >= 16 ? 128 : 0));
}

// For each glyph row byte, the eight pixels as a mask of 0xFF (ink) and 0x00 (paper), leftmost first.
struct GlyphMasks {
  uint64_t mask[256];
  GlyphMasks() {
    for (int b = 0; b < 256; ++b) {
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = (b & (0x80 >> i)) ? 0xFF : 0x00;
      std::memcpy(&mask[b], bytes, 8);
    }
  }
};
const GlyphMasks glyph_masks;

void paint_glyph(DisplayState& d, int row, int column, uint8_t character) {
  uint64_t ink = 0x0101010101010101ull * static_cast<uint8_t>(d.text_colour & 15);
  uint8_t* p = &d.pixels[(row - 1) * cell_height * screen_width + (column - 1) * cell_width];
  for (int r = 0; r < cell_height; ++r, p += screen_width) {
    uint64_t v = glyph_masks.mask[font_glyphs[character][r]] & ink;
    std::memcpy(p, &v, 8);
  }
}

void blank_text_rows(DisplayState& d, int top, int bottom) {
  if (d.mode == graphics_mode) {
    std::memset(&d.pixels[(top - 1) * cell_height * screen_width], 0,
                static_cast<size_t>(bottom - top + 1) * cell_height * screen_width);
  } else {
    TextCell blank{' ', text_attribute(d)};
    for (int r = top; r <= bottom; ++r)
      for (int c = 1; c <= text_columns; ++c) d.cells[(r - 1) * text_columns + (c - 1)] = blank;
  }
  d.screen_changed = true;
}

void scroll_text_window(DisplayState& d) {
  int top = d.window_top, bottom = d.window_bottom;
  if (bottom > top) {
    if (d.mode == graphics_mode) {
      std::memmove(&d.pixels[(top - 1) * cell_height * screen_width], &d.pixels[top * cell_height * screen_width],
                   static_cast<size_t>(bottom - top) * cell_height * screen_width);
    } else {
      std::memmove(&d.cells[(top - 1) * text_columns], &d.cells[top * text_columns],
                   static_cast<size_t>(bottom - top) * text_columns * sizeof(TextCell));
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

void write_character(DisplayState& d, uint8_t character) {
  if (d.text_column == pending_wrap_column) line_end(d);
  if (d.mode == graphics_mode) {
    paint_glyph(d, d.text_row, d.text_column, character);
  } else {
    d.cells[(d.text_row - 1) * text_columns + (d.text_column - 1)] = {character, text_attribute(d)};
  }
  d.screen_changed = true;
  ++d.text_column;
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

bool is_control(uint8_t c) { return c == 7 || c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || (c >= 28 && c <= 31); }

}  // namespace

void set_screen_mode(DisplayState& d, int mode) {
  if (mode != graphics_mode && mode != text_mode) return report_error(d, illegal_function_call);
  d.mode = mode;
  if (mode == graphics_mode) {
    std::fill(d.pixels.begin(), d.pixels.end(), 0);
    d.text_colour = 15;
    d.window_bottom = graphics_text_rows - 1;
  } else {
    d.cells.fill(TextCell{' ', 7});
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
  d.screen_changed = true;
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
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (is_control(c)) {
      obey_control(d, c);
    } else {
      write_character(d, c);
    }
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
