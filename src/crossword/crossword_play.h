// The crossword's underline cursor and how the arrow keys move it over the
// open squares.
#pragma once

#include "crossword/crossword.h"
#include "crossword/crossword_board.h"
#include "display/page_layout.h"

enum class Arrow { up, down, right, left };

// The left end of a letter cell's underline, in the content area's pixels: below the cell's left edge, on the
// fifth pixel row of the grid line under the cell.
constexpr int underline_depth = 4;
constexpr int underline_x_of(int column) { return underline_left(column) - content_area.left; }
constexpr int underline_y_of(int row) { return underline_y(row, underline_depth) - content_area.top; }

// The square under the cursor as the text position of its letter cell, and the left end of its underline.
struct CrosswordCursor {
  int row = 6, column = 10;
  int underline_x = underline_x_of(10), underline_y = underline_y_of(6);
};

// The nearest open square from `from` in the arrow's direction, wrapping round to the far end of its row or
// column when there is none.
Square nearest_open_square(Square from, Arrow arrow);

// The grid's squares, row by row, as the puzzle declares them: where each lies and where each arrow key takes the
// cursor from it.
const std::array<DeclaredSquare, grid_rows * grid_columns>& crossword_squares();
// The index of a square in crossword_squares().
constexpr int square_index(Square s) { return (s.row - 1) * grid_columns + s.column - 1; }
// Where the cursor stands, as the puzzle declares it at each wait.
DeclaredCursor declared_cursor_of(const CrosswordCursor& cursor);

// Moves the cursor, its underline and the text cursor one arrow step.
void move_cursor(DisplayState& d, CrosswordCursor& cursor, Arrow arrow);
