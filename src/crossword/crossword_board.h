// The crossword board: the grid of box-drawing text, its green blocked
// regions, the clue numbers in the small digit font, the lettering under the
// grid and the key summary on the footer's second row.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "display/display.h"

struct ClueState;

constexpr int grid_rows = 9;
constexpr int grid_columns = 16;
constexpr int board_first_row = 5;  // text row of the board's top line
constexpr int board_row_count = 19;

// A square of the grid: grid row 1-9, grid column 1-16.
struct Square {
  int row = 1, column = 1;
  bool operator==(const Square&) const = default;
};

// The text position of a square's letter cell.
constexpr int letter_row(Square s) { return 4 + 2 * s.row; }
constexpr int letter_column(Square s) { return 8 + 2 * s.column; }
// The screen pixels of a square, to the middle of the grid lines around it.
ScreenArea square_area(Square s);

// The grid by grid row: "#" a blocked square, "." an open one.
extern const std::array<const char*, grid_rows> grid_squares;
bool is_blocked(Square s);

// Text rows 5-23, columns 1-41, as code page 437 bytes.
extern const std::array<std::string_view, board_row_count> board_rows;

struct FillPoint {
  int x, y;
};
extern const std::array<FillPoint, 12> blocked_regions;

// Digit macros by digit 0-9, and how far right each leaves the pen.
struct DigitGlyph {
  const char* macro;
  int advance;
};
extern const std::array<DigitGlyph, 10> digit_glyphs;

// Where each clue number's first glyph starts.
struct ClueNumberPosition {
  int number;
  int x, baseline;
};
extern const std::array<ClueNumberPosition, 46> clue_number_positions;

// One macro per grid row, drawn from its first number's position: joined from the digit macros when the board
// is first drawn, and kept.
struct ClueNumberRow {
  int x, baseline;
  std::string macro;
};
const std::array<ClueNumberRow, grid_rows>& clue_number_rows();

// The clue numbers as small texts of the board, each with its square and the pixels its glyphs are drawn in.
const std::array<SmallText, 46>& clue_number_texts();

extern const char* const lettering_macro;

// Clears the content area, fills the clue tables and draws the board.
void draw_crossword_board(DisplayState& d, ClueState& clues);
