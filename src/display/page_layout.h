// What the pages share in placing things on the graphics screen: the three bands of a magazine page, the pixel
// edges of the text cells, and fixed texts at their text positions.
#pragma once

#include <string>

#include "display/display.h"

// The header band with the flag and the banner, the content area the sections draw in (their viewport), and the
// footer bar with the section and page numbers and the key hints.
constexpr ScreenArea header_band = {0, 0, screen_width - 1, 55};
constexpr ScreenArea content_area = {0, 56, screen_width - 1, 424};
constexpr ScreenArea footer_bar = {0, 425, screen_width - 1, screen_height - 1};

// Sets the viewport to an area, filled and framed as set_viewport fills and frames.
void set_viewport(DisplayState& d, const ScreenArea& area, int fill = no_colour, int border = no_colour);

// The screen pixel row at the top of a text row, and the pixel column at the left of a text column.
constexpr int text_row_top(int row) { return cell_height * (row - 1); }
constexpr int text_column_left(int column) { return cell_width * (column - 1); }

// The puzzles' underline cursor under the letter cell at a text position: a line from the cell's left edge to the
// first pixel of the next cell (underline_length further right, 9 pixels), `depth` pixel rows into the text row
// below.
constexpr int underline_length = cell_width;
constexpr int underline_left(int column) { return text_column_left(column); }
constexpr int underline_y(int row, int depth) { return text_row_top(row + 1) + depth; }
constexpr ScreenArea underline_mark(int left, int y) { return {left, y, left + underline_length, y}; }

// A square of a grid drawn with box-drawing characters, in screen pixels: from the middle of the line cells around
// it (the text rows and columns of the lines above, below, left and right of it), so that a grid's squares tile it.
constexpr ScreenArea grid_square_area(int line_above, int line_left, int line_below, int line_right) {
  return {text_column_left(line_left) + cell_width / 2, text_row_top(line_above) + cell_height / 2,
          text_column_left(line_right) + cell_width / 2 - 1, text_row_top(line_below) + cell_height / 2 - 1};
}

// A fixed text of a page at its text position, as code page 437 bytes that last as long as the program.
struct PlacedText {
  int row, column;
  std::string_view text;
};

// The screen pixels of fixed texts on one text row, from the first text's first cell to the last text's last.
constexpr ScreenArea text_area(const PlacedText& first, const PlacedText& last) {
  return {text_column_left(first.column), text_row_top(first.row),
          text_column_left(last.column + static_cast<int>(last.text.size())) - 1, text_row_top(first.row) + cell_height - 1};
}

enum class AfterText {
  stay,      // the text cursor stays behind the text
  line_end,  // the line is ended, as print_line ends it
};

// Moves the text cursor to the text's position and prints the text there.
void print_at(DisplayState& d, const PlacedText& placed, AfterText after = AfterText::stay);
