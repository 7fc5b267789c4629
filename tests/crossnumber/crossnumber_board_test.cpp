// The crossnumber's page as every visit enters it: the board, its hidden cells, its totals, the texts and the
// help line over the footer bar.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crossnumber/crossnumber.h"
#include "crossnumber/crossnumber_board.h"
#include "crossnumber/crossnumber_probe.h"
#include "display/font.h"
#include "support/test_support.h"

namespace {

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The digit of a grid column in a stored grid line (code page 437 bytes, one per column).
int digit_at(const std::string& line, int grid_column) { return line[4 * grid_column - 2] - '0'; }
int row_total_of(const std::string& line) { return std::stoi(line.substr(24, 2)); }
int column_total_of(std::string_view totals, int grid_column) { return std::stoi(std::string(totals.substr(4 * grid_column - 4, 3))); }

}  // namespace

TEST(CrossnumberBoard, SamePageOnEveryEntry) {
  DisplayState d = framed_display();
  Visit first = visit(d, "{Right} 5 {Down} 7 {Left} {Space} {Up} 9 / {Down} {Space} Q");
  ASSERT_TRUE(first.left);
  between_visits(d);
  Visit second = visit(d, "{Left} 3 4 {Right} 8 q");
  ASSERT_TRUE(second.left);
  between_visits(d);
  Visit third = visit(d, "");

  DisplayState fresh = framed_display();
  Visit fresh_visit = visit(fresh, "");

  ASSERT_FALSE(first.screens.empty());
  ASSERT_FALSE(second.screens.empty());
  ASSERT_FALSE(third.screens.empty());
  ASSERT_FALSE(fresh_visit.screens.empty());
  EXPECT_EQ(first_difference(first.screens[0], second.screens[0]), "") << "second entry";
  EXPECT_EQ(first_difference(first.screens[0], third.screens[0]), "") << "third entry";
  EXPECT_EQ(first_difference(fresh_visit.screens[0], first.screens[0]), "") << "first entry against a fresh display";
  // The visits really typed something.
  EXPECT_NE(first_difference(first.screens[0], first.screens[3]), "");
}

TEST(CrossnumberBoard, BoardLinesGivensAndHiddenCells) {
  // The board alone (on the entered page the underline crosses the border row under the first hidden cell).
  DisplayState b = framed_display();
  draw_crossnumber_board(b);
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE("board line on row " + std::to_string(7 + i));
    const std::string line = std::string(board_lines[i]);
    EXPECT_EQ(text_at(b, 7 + i, 1, 80), padded("    " + line, 80));
    for (size_t k = 0; k < line.size(); ++k) {
      if (line[k] == ' ') continue;
      EXPECT_EQ(text_colour_at(b, 7 + i, 5 + static_cast<int>(k)), 15) << "column " << 5 + k;
    }
  }
  EXPECT_EQ(text_at(b, 18, 1, 80), padded("     23  26  27  28  23", 80));

  DisplayState d = framed_display();
  ASSERT_FALSE(visit(d, "").left);

  // The chequerboard: givens where grid row + column is even, the shade in white on the twelve others.
  std::set<std::pair<int, int>> hidden;
  for (const GridCell& cell : hidden_cells) hidden.insert({cell.row, cell.column});
  int shades = 0;
  for (int row = 7; row <= 18; ++row)
    for (int column = 1; column <= 37; ++column) shades += read_cell(d, row, column).character == 176;
  EXPECT_EQ(shades, 12) << "shade characters on the board";
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) {
      GridCell cell{r, c};
      SCOPED_TRACE("cell " + describe(cell));
      CellReading reading = read_cell(d, text_row_of(cell), text_column_of(cell));
      EXPECT_EQ(reading.colour, 15);
      if (hidden.count({r, c})) {
        EXPECT_EQ(reading.character, 176);
      } else {
        EXPECT_EQ(reading.character, digit_at(std::string(solution_lines[2 * r - 1]), c) + '0');
      }
    }

  EXPECT_EQ(text_at(d, 5, 11, 11), "VexumTEASER");
  EXPECT_EQ(text_at(d, 6, 12, 9), "PUZZLE #7");
  EXPECT_EQ(text_at(d, 20, 1, 80),
            padded(cp437(" Hidden numbers ░ are 1 to 9 inclusive (no Zeros). Each number appears ONCE"), 80));
  EXPECT_EQ(text_at(d, 21, 1, 80),
            padded(" in its respective row and column. Totals are on the right and underneath.", 80));
  EXPECT_EQ(text_at(d, 22, 1, 80), padded(std::string(23, ' ') + std::string(publisher_notice), 80));
  EXPECT_EQ(text_colour_at(d, 22, 24), 15);
  EXPECT_EQ(text_colour_at(d, 20, 2), 15);
}

TEST(CrossnumberBoard, HelpLineInGreenKeepsFooterColumn80) {
  DisplayState d = framed_display();
  const std::vector<uint8_t> footer = d.pixels;
  ASSERT_FALSE(visit(d, "").left);

  std::string expected(79, ' ');
  auto put = [&](int column, const std::string& text) { expected.replace(column - 1, text.size(), text); };
  put(2, cp437(" ←↑↓→ To Move Cursor"));
  put(25, "Spacebar To Blank");
  put(45, "Q To Quit");
  put(57, "/ Or ?  To See Solution");
  EXPECT_EQ(text_at(d, 29, 1, 79), expected);
  EXPECT_EQ(read_cell(d, 29, 3).character, 27);
  EXPECT_EQ(read_cell(d, 29, 6).character, 26);
  for (int column = 1; column <= 79; ++column) {
    if (expected[column - 1] == ' ') continue;
    EXPECT_EQ(text_colour_at(d, 29, column), 2) << "row 29, column " << column;
  }
  // Column 80 of row 29 and the rest of the footer bar as the frame drew them.
  EXPECT_EQ(first_difference(footer, d.pixels, {632, 448, 639, 463}), "");
  EXPECT_EQ(first_difference(footer, d.pixels, {0, 425, 639, 447}), "");
  EXPECT_EQ(first_difference(footer, d.pixels, {0, 464, 639, 479}), "");
}

TEST(CrossnumberBoard, DrawingLeavesWholeScreenTextWindowAndGreen) {
  DisplayState d = framed_display();
  draw_crossnumber_board(d);
  EXPECT_EQ(d.window_top, 1);
  EXPECT_EQ(d.window_bottom, graphics_text_rows);
  EXPECT_EQ(d.text_colour, 2);
  EXPECT_EQ(d.error_count, 0u) << "last error " << d.last_error;
  // Nothing scrolled: the title is still on row 5 and row 4 of the content area is blank.
  EXPECT_EQ(text_at(d, 5, 11, 11), "VexumTEASER");
  EXPECT_EQ(count_colour(d, 0, 56, 639, 63, 0), 640 * 8);
}

TEST(CrossnumberBoard, TotalsEqualSolutionSums) {
  int column_sums[6] = {};
  for (int r = 1; r <= 5; ++r) {
    const std::string line = std::string(solution_lines[2 * r - 1]);
    const std::string board = std::string(board_lines[2 * r - 1]);
    SCOPED_TRACE("grid row " + std::to_string(r));
    int sum = 0;
    std::set<int> digits;
    for (int c = 1; c <= 5; ++c) {
      int digit = digit_at(line, c);
      EXPECT_TRUE(digit >= 1 && digit <= 9) << "column " << c;
      digits.insert(digit);
      sum += digit;
      column_sums[c] += digit;
    }
    EXPECT_EQ(digits.size(), 5u) << "five different digits";
    EXPECT_EQ(row_total_of(line), sum) << "solution line";
    EXPECT_EQ(row_total_of(board), sum) << "board line";
  }
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE("grid column " + std::to_string(c));
    std::set<int> digits;
    for (int r = 1; r <= 5; ++r) digits.insert(digit_at(std::string(solution_lines[2 * r - 1]), c));
    EXPECT_EQ(digits.size(), 5u) << "five different digits";
    EXPECT_EQ(column_total_of(board_totals_line, c), column_sums[c]);
    EXPECT_EQ(column_total_of(solution_totals_line, c), column_sums[c]);
  }

  // And the totals the page shows.
  DisplayState d = framed_display();
  ASSERT_FALSE(visit(d, "").left);
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(text_at(d, 6 + 2 * r, 26, 5), " = " + std::to_string(row_total_of(std::string(solution_lines[2 * r - 1]))));
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(std::stoi(text_at(d, 18, 4 * c + 2, 2)), column_sums[c]) << "column " << c;
}

TEST(CrossnumberText, StoredLineLengths) {
  EXPECT_EQ(std::string(publisher_notice).size(), 33u);
  EXPECT_EQ(std::string(crossnumber_title), "VexumTEASER");
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    size_t expected = i % 2 == 0 ? 21 : 26;
    EXPECT_EQ(std::string(board_lines[i]).size(), expected);
    EXPECT_EQ(std::string(solution_lines[i]).size(), expected);
    EXPECT_EQ(std::string(board_lines[i]).find('?'), std::string::npos) << "a character without a glyph";
    if (i % 2 == 0) {
      EXPECT_EQ(std::string(board_lines[i]), solution_lines[i]) << "shared border line";
    }
  }
  EXPECT_EQ(std::string(board_totals_line).size(), 19u);
  EXPECT_EQ(std::string(solution_totals_line), std::string(board_totals_line) + "  ");
}
