#include "display/screen_reading.h"

#include "display/font.h"

CellReading read_cell(const DisplayState& d, int row, int column) {
  if (d.mode != graphics_mode) {
    const TextCell& cell = d.cells[(row - 1) * text_columns + (column - 1)];
    return {cell.character, cell.attribute & 15};
  }
  uint8_t rows[cell_height] = {};
  int colour = -1;
  for (int r = 0; r < cell_height; ++r) {
    const uint8_t* p = &d.pixels[((row - 1) * cell_height + r) * screen_width + (column - 1) * cell_width];
    for (int i = 0; i < cell_width; ++i) {
      if (p[i] == 0) continue;
      if (colour >= 0 && p[i] != colour) return {};
      colour = p[i];
      rows[r] |= static_cast<uint8_t>(0x80 >> i);
    }
  }
  if (colour < 0) return {' ', -1};
  // Printable ASCII first, so that a glyph drawn twice in the font reads as its usual character.
  for (int pass = 0; pass < 2; ++pass)
    for (int g = 0; g < 256; ++g) {
      bool ascii = g >= 32 && g < 127;
      if (ascii != (pass == 0)) continue;
      bool same = true;
      for (int r = 0; r < cell_height && same; ++r) same = font_glyphs[g][r] == rows[r];
      if (same) return {g, colour};
    }
  return {-1, colour};
}

std::string read_text(const DisplayState& d, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    int c = read_cell(d, row, column + i).character;
    out.push_back(c < 0 ? '?' : static_cast<char>(c));
  }
  return out;
}
