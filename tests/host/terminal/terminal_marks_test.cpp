// What the terminal's cells make of the pages' declarations, at every wait of the golden walk: the puzzles' cursor
// shows on its square at both scales, and the crossword's clue numbers are digits at twice the size and leave no
// specks at once.
#include <gtest/gtest.h>

#include <string>

#include "display/display.h"
#include "display/display_host.h"
#include "host/terminal/terminal_cells.h"
#include "support/scripted_run.h"

namespace {

// A cell of the graphics screen, counted from 1.
struct CellPlace {
  int row = 0, column = 0;
};

// The cell a declared cursor stands over: its mark lies in the top rows of the cell below it.
CellPlace cursor_cell(const DeclaredCursor& cursor) {
  return {cursor.mark_area.top / cell_height, cursor.mark_area.left / cell_width + 1};
}

bool block_element(uint32_t c) { return c >= 0x2580 && c <= 0x259F; }

// The terminal cell of a screen cell at twice the size that holds the terminal cell (y, x), counted from 0.
TerminalCell doubled_cell(const DisplayState& d, int y, int x) {
  TerminalCell out[4];
  terminal_cells_doubled(d, y / 2 + 1, x / 2 + 1, out);
  return out[(y % 2) * 2 + x % 2];
}

TEST(TerminalMarks, TheCursorsCellShowsItsUnderlineInAColourOfItsOwnAndDiffersFromAnEmptySquaresAtBothScales) {
  int cursors = 0, empty_squares_compared = 0;
  show_golden_walk([&](const DisplayState& d, const std::string& where) {
    const DeclaredCursor* cursor = declared_cursor(d);
    if (cursor == nullptr || screen_mode(d) != graphics_mode) return;
    SCOPED_TRACE(where);
    ++cursors;
    const CellPlace at = cursor_cell(*cursor);
    const TerminalCell shown = terminal_cell(d, at.row, at.column);
    EXPECT_TRUE(shown.underline);
    EXPECT_NE(shown.colour, shown.background) << "the underline's colour is its ground's";
    TerminalCell doubled[4];
    terminal_cells_doubled(d, at.row, at.column, doubled);
    EXPECT_TRUE(doubled[0].underline);
    EXPECT_NE(doubled[0].colour, doubled[0].background);
    for (int q = 1; q < 4; ++q) EXPECT_FALSE(doubled[q].underline);
    // The cells of the other open squares that stand where the cursor's does in its square, those left empty.
    const KeyOffer* offer = key_offer(d);
    if (offer == nullptr) return;
    const int down = at.row - (cursor->square_area.top / cell_height + 1);
    const int across = at.column - (cursor->square_area.left / cell_width + 1);
    for (const DeclaredSquare& square : offer->squares) {
      if (square.kind != SquareKind::open ||
          (square.grid_row == cursor->grid_row && square.grid_column == cursor->grid_column))
        continue;
      const CellPlace other = {square.area.top / cell_height + 1 + down, square.area.left / cell_width + 1 + across};
      const TerminalCell empty = terminal_cell(d, other.row, other.column);
      if (empty.character != ' ') continue;  // a letter typed there
      ++empty_squares_compared;
      EXPECT_FALSE(empty.underline);
      EXPECT_NE(empty, shown) << "square " << square.grid_row << "," << square.grid_column;
      TerminalCell empty_doubled[4];
      terminal_cells_doubled(d, other.row, other.column, empty_doubled);
      EXPECT_NE(empty_doubled[0], doubled[0]);
    }
  });
  EXPECT_GT(cursors, 0);
  EXPECT_GT(empty_squares_compared, 0);
}

TEST(TerminalMarks, AtTwiceTheSizeEveryClueNumberReadsAsItsDigitsAndAtOnceNoSpeckIsLeftInItsSquare) {
  int numbers = 0;
  show_golden_walk([&](const DisplayState& d, const std::string& where) {
    const KeyOffer* offer = key_offer(d);
    if (offer == nullptr || screen_mode(d) != graphics_mode) return;
    for (const SmallText& text : offer->small_texts) {
      SCOPED_TRACE(where + ", clue number " + std::string(text.text));
      ++numbers;
      // Its digits side by side, one to a terminal cell, in the row that holds the number's middle.
      const ScreenArea& a = text.area;
      const int y = (a.top + a.bottom) / 2 / (cell_height / 2), x = (a.left + 1) / (cell_width / 2);
      std::string read;
      for (size_t i = 0; i < text.text.size(); ++i) {
        const TerminalCell cell = doubled_cell(d, y, x + static_cast<int>(i));
        read += static_cast<char>(cell.character);
        EXPECT_NE(cell.colour, cell.background);
      }
      EXPECT_EQ(read, text.text);
      // Once: the cells it lies in show no quarter of its strokes.
      for (int row = a.top / cell_height + 1; row <= a.bottom / cell_height + 1; ++row)
        for (int column = a.left / cell_width + 1; column <= a.right / cell_width + 1; ++column)
          EXPECT_FALSE(block_element(terminal_cell(d, row, column).character)) << "row " << row << " column " << column;
    }
  });
  EXPECT_GT(numbers, 0);
}

}  // namespace
