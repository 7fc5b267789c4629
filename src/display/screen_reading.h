// Reading text back from the screen: which character and colour a text cell
// shows. Tests and the pictures' descriptions use it.
#pragma once

#include <string>

#include "display/display_state.h"

struct CellReading {
  int character = -1;  // the code page 437 byte, ' ' for a blank cell, -1 when the cell shows no glyph
  int colour = -1;     // the glyph's colour, -1 for a blank cell
};

// The cell at a text position: on the graphics screen read from its 8 x 16 pixels (glyph pixels in one colour
// on black), on the text screen straight from the cell.
CellReading read_cell(const DisplayState& d, int row, int column);

// The characters of `length` cells from a text position, as code page 437 bytes ('?' where no glyph shows).
std::string read_text(const DisplayState& d, int row, int column, int length);
