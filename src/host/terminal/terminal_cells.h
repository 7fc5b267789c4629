// What each text cell of the screen becomes in a terminal: a character and
// two colour numbers. Glyph cells keep their character (underlined where the
// puzzles draw their cursor under it); cells of straight lines become the
// box-drawing character closest to them; other cells of graphics become the
// block or quadrant character that comes closest to their pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display_state.h"

struct TerminalCell {
  uint32_t character = ' ';  // a Unicode character one column wide
  int colour = 7;            // 0-15, the colour of the character's strokes
  int background = 0;        // 0-15
  bool blink = false;
  bool underline = false;
  bool operator==(const TerminalCell& other) const {
    return character == other.character && colour == other.colour && background == other.background &&
           blink == other.blink && underline == other.underline;
  }
  bool operator!=(const TerminalCell& other) const { return !(*this == other); }
};

// The cell at a text position (row 1-30 on the graphics screen, 1-25 on the text screen; column 1-80). A glyph
// cell with a one-pixel line of one colour under it (in the top rows of the cell below, 9 pixels from the
// cell's left edge, as the puzzles draw their cursors) is underlined, and the cell below is read without that
// line. A cell whose pixels of one colour are straight lines of one or two pixels' width, each running from an
// edge of the cell, becomes the box-drawing character with those arms (single or double), or a line along an
// edge the one-eighth block on that edge, on the colour nearest to the rest of its pixels.
TerminalCell terminal_cell(const DisplayState& d, int row, int column);

// The 2 x 2 terminal cells (upper left, upper right, lower left, lower right) of a text cell of the graphics
// screen in a terminal twice the size: a glyph is its character in the upper left cell (the shades in all
// four), lines where the font draws its box-drawing characters are that character in the upper left cell with
// its right and lower arms carried on into the cells beside and below it, and the rest is blocks of 4 x 8
// pixels, each cut into quarters of 2 x 4.
void terminal_cells_doubled(const DisplayState& d, int row, int column, TerminalCell out[4]);

// Which text cells of the graphics screen may show differently now than when `before` was shown (empty: all of
// them), one flag a cell, row by row: the cells whose pixels changed and the cells around them, since an
// underline joins a cell to the ones below it.
std::vector<bool> cells_to_show(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& before);

// The block or quadrant character and its two colours closest to an 8 x 16 block of colour numbers, `stride`
// apart from row to row: each quarter of the cell takes whichever of the two colours is nearer to its pixels,
// and the two are chosen so that the sum of the squared distances of all pixels to their quarter's colour is
// least. A block that one colour shows best becomes a space on that colour.
TerminalCell block_cell(const uint8_t* pixels, int stride);
// The same for a block of `width` x `height` pixels (even numbers), in quarters of half of each.
TerminalCell block_cell(const uint8_t* pixels, int stride, int width, int height);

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
