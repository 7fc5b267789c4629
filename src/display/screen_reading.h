// Reading text back from the screen: which character and colours a text cell
// shows. Tests, the pictures' descriptions and the hosts that show the screen as text use it.
#pragma once

#include <string>

#include "display/display_types.h"

struct CellReading {
  int character = -1;   // the code page 437 byte, ' ' for a blank cell, -1 when the cell shows no glyph
  int colour = -1;      // the glyph's colour, -1 for a blank cell
  int background = -1;  // the colour behind the glyph, -1 when the cell shows no glyph
};

// The cell at a text position. On the graphics screen it is read from its 8 x 16 pixels: a cell of one colour
// is blank on that colour; a cell of two colours reads as the glyph of the font that one of them draws on the
// other (black counts as the background first, then the colour with more pixels). On the text screen it comes
// straight from the cell and its attribute.
CellReading read_cell(const DisplayState& d, int row, int column);

// The same reading of an 8 x 16 block of colour numbers, `stride` apart from row to row.
CellReading read_cell_pixels(const uint8_t* pixels, int stride);

// The characters of `length` cells from a text position, as code page 437 bytes ('?' where no glyph shows).
std::string read_text(const DisplayState& d, int row, int column, int length);
