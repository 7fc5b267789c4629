// The crossword board over the display layer: green blocked regions, clue
// numbers, the grid text, the lettering and the key summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "crossword/crossword_board.h"
#include "crossword/crossword_clues.h"
#include "crossword/crossword_test_support.h"
#include "display/font.h"
#include "shell/section_frame.h"
#include "support/test_support.h"

namespace {

// The square whose outline area holds a screen pixel: from the middle of the line cells left of and above its
// letter cell to the middle of those right of and below it. Row 0 when the pixel is outside the grid.
Square square_at(int x, int y) {
  Square s{(y - 40) / 32, (x - 52) / 16};
  if (y < 72 || x < 68 || s.row > grid_rows || s.column > grid_columns) return {0, 0};
  return s;
}

std::string describe(Square s) { return "(" + std::to_string(s.row) + "," + std::to_string(s.column) + ")"; }

class CrosswordBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    draw_footer_bar(d);  // the frame as the dispatcher leaves it, so that row 29 starts white
    draw_crossword_board(d, clues);
  }
  uint8_t pixel(int x, int y) const { return d.pixels[y * screen_width + x]; }
  int cell_count(Square s, int colour) const {
    int x = 8 * (letter_column(s) - 1), y = 16 * (letter_row(s) - 1);
    return count_colour(d, x, y, x + 7, y + 15, colour);
  }

  DisplayState d = section_display();
  ClueState clues;
};

}  // namespace

TEST_F(CrosswordBoard, ExactlyTheBlockedSquaresAreGreen) {
  for (int r = 1; r <= grid_rows; ++r)
    for (int c = 1; c <= grid_columns; ++c) {
      Square s{r, c};
      SCOPED_TRACE("square " + describe(s));
      if (blocked_in_test(s)) {
        EXPECT_EQ(cell_count(s, 2), 128) << "letter cell not all green";
      } else {
        EXPECT_EQ(cell_count(s, 0), 128) << "letter cell not all black";
      }
    }
  for (int y = 56; y <= 424; ++y)
    for (int x = 0; x < screen_width; ++x) {
      if (pixel(x, y) != 2) continue;
      Square s = square_at(x, y);
      ASSERT_TRUE(s.row != 0 && blocked_in_test(s))
          << "green pixel (" << x << "," << y << ") outside the blocked squares, in square " << describe(s);
    }
}

TEST_F(CrosswordBoard, EachClueNumberStartsAtItsPositionInAnOpenSquare) {
  // Per square: the leftmost and lowest white pixel over the grid.
  std::map<std::pair<int, int>, std::pair<int, int>> found;  // (row, column) -> (leftmost x, lowest y)
  for (int y = 64; y <= 360; ++y)
    for (int x = 0; x < 344; ++x) {
      if (pixel(x, y) != 15) continue;
      Square s = square_at(x, y);
      ASSERT_TRUE(s.row != 0 && !blocked_in_test(s))
          << "white pixel (" << x << "," << y << ") in blocked or no square " << describe(s);
      ASSERT_LT(y, 16 * (letter_row(s) - 1)) << "white pixel (" << x << "," << y << ") not above the letter cell";
      auto [it, added] = found.try_emplace({s.row, s.column}, x, y);
      it->second.first = std::min(it->second.first, x);
      it->second.second = std::max(it->second.second, y);
    }
  std::map<int, std::pair<int, int>> by_number;
  for (const GridEntry& e : grid_entries()) {
    auto it = found.find({e.first.row, e.first.column});
    ASSERT_NE(it, found.end()) << "no number drawn in square " << describe(e.first);
    by_number[e.number] = it->second;
  }
  EXPECT_EQ(found.size(), 46u) << "white pixels in squares that carry no number";
  for (const ClueNumberPosition& p : clue_number_positions) {
    SCOPED_TRACE("number " + std::to_string(p.number));
    EXPECT_EQ(by_number[p.number].first, p.x);
    EXPECT_EQ(by_number[p.number].second, p.baseline + 56);
  }
  EXPECT_EQ(by_number[40].first, 133);
  for (int n : {14, 35, 44}) EXPECT_EQ(by_number[n].first, 134) << "number " << n;
}

// The pen is placed at each row's first number before its macro runs; that placement leaves no mark. The digits
// 1 and 2 cover their start pixel, 3 and 4 do not, so rows 7-9 (numbers 34, 39 and 43) show the background there.
TEST_F(CrosswordBoard, PenPlacementLeavesNoMarkBeforeTheFirstNumber) {
  struct Start {
    int x, y, colour;
  };
  const Start starts[] = {{72, 79, 15},  {71, 111, 15}, {71, 143, 15}, {87, 175, 15}, {167, 207, 15},
                          {87, 239, 15}, {71, 271, 0},  {71, 303, 0},  {71, 335, 0}};
  ASSERT_EQ(std::size(starts), clue_number_rows().size());
  for (size_t i = 0; i < clue_number_rows().size(); ++i) {
    SCOPED_TRACE("grid row " + std::to_string(i + 1));
    EXPECT_EQ(clue_number_rows()[i].x, starts[i].x);
    EXPECT_EQ(clue_number_rows()[i].baseline + 56, starts[i].y);
    EXPECT_EQ(pixel(starts[i].x, starts[i].y), starts[i].colour);
  }
}

TEST_F(CrosswordBoard, GridTextShowsWhereNothingIsDrawnOverIt) {
  for (int k = 0; k < board_row_count; ++k)
    for (int column = 1; column <= 41; ++column) {
      int row = board_first_row + k;
      int x = 8 * (column - 1), y = 16 * (row - 1);
      if (count_colour(d, x, y, x + 7, y + 15, 2) + count_colour(d, x, y, x + 7, y + 15, 15) > 0) continue;
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      char expected = board_rows[k][column - 1];
      ASSERT_EQ(text_at(d, row, column, 1), std::string(1, expected));
      if (expected != ' ') {
        EXPECT_EQ(text_colour_at(d, row, column), 14);
      }
    }
}

TEST_F(CrosswordBoard, LetteringIsOneWhiteLineJustBelowTheGrid) {
  int left = screen_width, right = -1, top = screen_height, bottom = -1;
  // Right of the margin title, whose last letter reaches down to y 367.
  for (int y = 361; y <= 424; ++y)
    for (int x = 48; x < screen_width; ++x) {
      uint8_t p = pixel(x, y);
      if (p == 0) continue;
      ASSERT_EQ(p, 15) << "pixel (" << x << "," << y << ")";
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  EXPECT_EQ(left, 108);
  EXPECT_EQ(top, 365);
  EXPECT_EQ(bottom, 379);
  EXPECT_GE(right - left + 1, 160);
  EXPECT_LE(right - left + 1, 192);
  EXPECT_EQ(d.error_count, 0u);
}

TEST_F(CrosswordBoard, KeySummaryReplacesTheFooterHints) {
  std::string expected(80, ' ');
  auto put = [&](int column, const std::string& text) { expected.replace(column - 1, text.size(), text); };
  put(3, "\x1b\x18\x19\x1a To Move Cursor");
  put(25, "Spacebar To Blank");
  put(45, "0 To Quit");
  put(57, "/ Or ?  To See Solution");
  EXPECT_EQ(utf8_from_cp437(text_at(d, 29, 1, 80)), utf8_from_cp437(expected));
  for (int column = 1; column <= 80; ++column)
    if (expected[column - 1] != ' ') {
      EXPECT_EQ(text_colour_at(d, 29, column), 2) << "column " << column;
    }
  EXPECT_EQ(d.text_colour, 14);
  EXPECT_EQ(d.window_top, 1);
  EXPECT_EQ(d.window_bottom, 30);
}
