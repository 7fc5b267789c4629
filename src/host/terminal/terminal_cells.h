// What each text cell of the screen becomes in a terminal: a character and
// two colour numbers. Glyph cells keep their character; cells of graphics
// become the block or quadrant character that comes closest to their pixels.
#pragma once

#include <cstdint>

#include "display/display_state.h"

struct TerminalCell {
  uint32_t character = ' ';  // a Unicode character one column wide
  int colour = 7;            // 0-15, the colour of the character's strokes
  int background = 0;        // 0-15
  bool blink = false;
  bool operator==(const TerminalCell& other) const {
    return character == other.character && colour == other.colour && background == other.background &&
           blink == other.blink;
  }
  bool operator!=(const TerminalCell& other) const { return !(*this == other); }
};

// The cell at a text position (row 1-30 on the graphics screen, 1-25 on the text screen; column 1-80).
TerminalCell terminal_cell(const DisplayState& d, int row, int column);

// The block or quadrant character and its two colours closest to an 8 x 16 block of colour numbers, `stride`
// apart from row to row: each quarter of the cell takes whichever of the two colours is nearer to its pixels,
// and the two are chosen so that the sum of the squared distances of all pixels to their quarter's colour is
// least. A block that one colour shows best becomes a space on that colour.
TerminalCell block_cell(const uint8_t* pixels, int stride);

// The number of a colour in the terminals' common 256-colour palette (its 6 x 6 x 6 cube and grey ramp, whose
// values do not depend on the terminal's theme) that comes closest to a colour number.
int nearest_256_colour(int colour);

// The ANSI colour (0-7) of colour numbers 0-7 and of the bright colours 8-15: the two orders of red and blue differ.
int ansi_colour(int colour);

// How a terminal without colours shows a cell: its one colour for the character's strokes, in bold for the bright
// colours (9-15), reversed when the background is the brighter of the two, so that text on black stays plain
// text and a coloured area shows as lit cells. Black is dark, colours 1-8 normal, 9-15 bright.
struct MonochromeLook {
  bool bold = false;
  bool reverse = false;
};
MonochromeLook monochrome_look(const TerminalCell& cell);
