#include "host/screen_colours.h"

#include <cstring>

#include "display/glyph_masks.h"

namespace {

const uint8_t palette_registers[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

}  // namespace

void palette_rgb(int colour, uint8_t& red, uint8_t& green, uint8_t& blue) {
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

std::vector<uint8_t> screen_colour_numbers(const DisplayState& d, int& width, int& height) {
  width = screen_width;
  if (d.mode == graphics_mode) {
    height = screen_height;
    return d.pixels;
  }
  height = text_mode_rows * cell_height;
  std::vector<uint8_t> out(static_cast<size_t>(width) * height);
  for (int row = 0; row < text_mode_rows; ++row)
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = d.cells[row * text_columns + column];
      const uint8_t ink = attribute_foreground(cell.attribute), paper = attribute_background(cell.attribute);
      for (int r = 0; r < cell_height; ++r) {
        const uint64_t pixels = glyph_row_pixels(cell.character, r, ink, paper);
        std::memcpy(&out[(row * cell_height + r) * width + column * cell_width], &pixels, sizeof pixels);
      }
    }
  return out;
}

const uint8_t* shown_colour_numbers(const DisplayState& d, std::vector<uint8_t>& text_screen, int& width, int& height) {
  if (d.mode == graphics_mode) {
    width = screen_width;
    height = screen_height;
    return d.pixels.data();
  }
  text_screen = screen_colour_numbers(d, width, height);
  return text_screen.data();
}
