// The screen as colour numbers and the palette that shows them: what every
// host needs to put the screen in front of a reader, the browser's included.
#include "display/font.h"
#include "host/picture.h"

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
      uint8_t ink = attribute_foreground(cell.attribute), paper = attribute_background(cell.attribute);
      for (int r = 0; r < cell_height; ++r)
        for (int i = 0; i < cell_width; ++i)
          out[(row * cell_height + r) * width + column * cell_width + i] =
              (font_glyphs[cell.character][r] & (0x80 >> i)) ? ink : paper;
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
