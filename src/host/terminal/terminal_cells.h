// What each text cell of the screen becomes in a terminal: a character and
// two colour numbers. Glyph cells keep their character (underlined where the
// puzzles draw their cursor under it); cells of straight lines become the
// box-drawing character closest to them; other cells of graphics become the
// block or quadrant character that comes closest to their pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display_types.h"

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

// Pixel rows below its own that a graphics cell's reading looks at: an underline lies in the top 6 rows of the
// cell below its glyph, and the row under the line must not be a line too.
constexpr int underline_reach = 7;

// The rows of text cells (counted from 1) whose reading may differ once the pixel rows `changed` (of the screen as
// shown) were written; none (top > bottom) when `changed` has none. On the text screen a cell reads its own pixels
// alone: the rows those pixels lie in. A graphics cell also reads the cells above it (whether they are glyphs
// with an underline, which it is read without: all their pixels) and the top underline_reach pixel rows of the
// cells below it (whether its own glyph is underlined), from the last pixel of the cell two to its left to the
// second pixel of the cell to its right; rows are read whole, so a band also takes the row below it, and the row
// above when it starts within the first underline_reach pixel rows of a cell.
RowRange text_rows_to_read(int mode, RowRange changed);

// The terminal cells that show a screen of `rows` text rows, `scale` terminal cells a side for each cell of it,
// as they were last written, row after row; counted from 0 at the screen's upper left.
struct ShownCells {
  std::vector<TerminalCell> cells;
  int rows = 0, scale = 1;
  int width() const { return text_columns * scale; }
};

// A terminal cell to be written: its place among the shown cells and what it shows.
struct CellWrite {
  int y = 0, x = 0;
  TerminalCell cell;
};

// Sets `shown` to a screen of `rows` text rows at `scale` whose cells are all unknown, so that the next update
// writes every one.
void start_shown_cells(ShownCells& shown, int rows, int scale);

// Reads the cells of the text rows `text_rows` (counted from 1, within the screen's rows) again and brings `shown`
// to them: the terminal cells that now differ from what it shows, in order. A blank takes the colour of the cell
// before it where their backgrounds agree, so that spaces send no colour change, and a blank where a blank of its
// background and blink stands is not written.
std::vector<CellWrite> update_shown_cells(const DisplayState& d, ShownCells& shown, RowRange text_rows);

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
