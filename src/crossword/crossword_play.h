// The crossword's underline cursor and how the arrow keys move it over the
// open squares.
#pragma once

#include "crossword/crossword.h"
#include "crossword/crossword_board.h"

enum class Arrow { up, down, right, left };

// The square under the cursor as the text position of its letter cell, and the left end of its underline
// (content-area pixels), kept at (8 * column - 8, 16 * row - 52).
struct CrosswordCursor {
  int row = 6, column = 10;
  int underline_x = 72, underline_y = 44;
};

// The nearest open square from `from` in the arrow's direction, wrapping round to the far end of its row or
// column when there is none.
Square nearest_open_square(Square from, Arrow arrow);

// Moves the cursor, its underline and the text cursor one arrow step.
void move_cursor(DisplayState& d, CrosswordCursor& cursor, Arrow arrow);
