/*
 * Turns the display state into bytes a host can show: one colour number per pixel, plus a fixed
 * sixteen-entry palette that turns such a number into red, green and blue. The graphics screen
 * already holds colour numbers and is copied or pointed to, while the text screen is drawn from
 * its cells by shown_colour_rows, which the whole-screen functions call for every row. Nothing is
 * kept between calls.
 */
#include "host/common/screen_colours.h"

#include <cstring>

#include "display/display_host.h"
#include "display/glyph_masks.h"

namespace {

const uint8_t palette_registers[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

}  // namespace

void palette_rgb(int colour, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // Rounds a 0-63 register to the nearest 0-255 value: 21 gives 5386 / 63 = 85, 42 gives 170 and
  // 63 gives 255. The mask below keeps the index within the table, so colour 17 reads entry 1.
  auto scale = [](int v) { return static_cast<uint8_t>((v * 255 + 31) / 63); };
  red = scale(palette_registers[colour & 15][0]);
  green = scale(palette_registers[colour & 15][1]);
  blue = scale(palette_registers[colour & 15][2]);
}

uint32_t palette_rgb_value(int colour) {
  uint8_t red, green, blue;
  palette_rgb(colour, red, green, blue);
  return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}

uint32_t palette_argb(int colour) { return 0xFF000000u | palette_rgb_value(colour); }

uint32_t palette_abgr(int colour) {
  uint8_t red, green, blue;
  palette_rgb(colour, red, green, blue);
  return 0xFF000000u | (uint32_t{blue} << 16) | (uint32_t{green} << 8) | red;
}

void shown_size(const DisplayState& d, int& width, int& height) {
  width = screen_width;
  height = screen_mode(d) == graphics_mode ? screen_height : text_mode_rows * cell_height;
}

void shown_colour_rows(const DisplayState& d, int top, int bottom, uint8_t* out) {
  // Both ends are included and neither is checked against the screen's height; an empty range
  // leaves `out` untouched.
  if (top > bottom) return;
  if (screen_mode(d) == graphics_mode) {
    std::memcpy(out, screen_pixels(d).data() + static_cast<size_t>(top) * screen_width,
                static_cast<size_t>(bottom - top + 1) * screen_width);
    return;
  }
  // The text screen: each pixel row of the cells' glyphs, in their foreground colour on their background colour.
  for (int y = top; y <= bottom; ++y, out += screen_width) {
    // With cells 16 rows high, y = 35 falls in text row 2, glyph row 3.
    const TextCell* cells = &screen_cells(d)[static_cast<size_t>(y / cell_height) * text_columns];
    const int r = y % cell_height;
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = cells[column];
      const uint64_t pixels = glyph_row_pixels(cell.character, r, attribute_foreground(cell.attribute),
                                               attribute_background(cell.attribute));
      // The eight pixels of a glyph row are copied as one 64-bit value, exactly a cell's width.
      std::memcpy(out + column * cell_width, &pixels, sizeof pixels);
    }
  }
}

std::vector<uint8_t> screen_colour_numbers(const DisplayState& d, int& width, int& height) {
  shown_size(d, width, height);
  if (screen_mode(d) == graphics_mode) return {screen_pixels(d).begin(), screen_pixels(d).end()};
  std::vector<uint8_t> out(static_cast<size_t>(width) * height);
  shown_colour_rows(d, 0, height - 1, out.data());
  return out;
}

const uint8_t* shown_colour_numbers(const DisplayState& d, std::vector<uint8_t>& text_screen, int& width, int& height) {
  if (screen_mode(d) == graphics_mode) {
    width = screen_width;
    height = screen_height;
    // Points into the display state, so it shows later changes there; the text result lasts only
    // while `text_screen` is left alone.
    return screen_pixels(d).data();
  }
  text_screen = screen_colour_numbers(d, width, height);
  return text_screen.data();
}
