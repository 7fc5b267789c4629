// The crossnumber's key loop: the cursor moves over the hidden cells, digits and blanks typed into them, the keys
// that mean nothing, the solution view and leaving with Q.
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <string>

#include "crossnumber/crossnumber.h"
#include "crossnumber/crossnumber_board.h"
#include "crossnumber/crossnumber_probe.h"
#include "display/font.h"
#include "support/test_support.h"

namespace {

const char* const arrow_names[4] = {"{Right}", "{Left}", "{Up}", "{Down}"};

GridCell destination(GridCell from, int arrow) {
  for (const Moves& m : move_table)
    if (m.from == from) return arrow == 0 ? m.right : arrow == 1 ? m.left : arrow == 2 ? m.up : m.down;
  return {};
}

// The shortest key script from cell (1,2) to a cell, by the table.
std::string path_to(GridCell target) {
  std::map<std::pair<int, int>, std::string> seen{{{1, 2}, ""}};
  std::queue<GridCell> pending;
  pending.push({1, 2});
  while (!pending.empty()) {
    GridCell cell = pending.front();
    pending.pop();
    if (cell == target) return seen[{cell.row, cell.column}];
    for (int arrow = 0; arrow < 4; ++arrow) {
      GridCell next = destination(cell, arrow);
      if (seen.count({next.row, next.column})) continue;
      seen[{next.row, next.column}] = seen[{cell.row, cell.column}] + arrow_names[arrow] + " ";
      pending.push(next);
    }
  }
  return "";
}

GridCell underline_on(const std::vector<uint8_t>& screen) {
  DisplayState shown;
  shown.mode = graphics_mode;
  shown.pixels = screen;
  UnderlineReading reading = read_underline(shown);
  EXPECT_TRUE(reading.found) << reading.error;
  return reading.cell;
}

CellReading cell_on(const std::vector<uint8_t>& screen, GridCell cell) {
  DisplayState shown;
  shown.mode = graphics_mode;
  shown.pixels = screen;
  return read_cell(shown, text_row_of(cell), text_column_of(cell));
}

// The screen with one text cell taken from another screen.
std::vector<uint8_t> with_cell_from(std::vector<uint8_t> screen, const std::vector<uint8_t>& source, GridCell cell) {
  for (int y = 16 * (text_row_of(cell) - 1); y < 16 * text_row_of(cell); ++y)
    for (int x = 8 * (text_column_of(cell) - 1); x < 8 * text_column_of(cell); ++x)
      screen[static_cast<size_t>(y) * screen_width + x] = source[static_cast<size_t>(y) * screen_width + x];
  return screen;
}

std::string padded_solution_row(std::string text) {
  text.resize(41, ' ');
  return text;
}

}  // namespace

TEST(CrossnumberPlay, CursorStartsOnFirstHiddenCell) {
  DisplayState d = framed_display();
  Visit v = visit(d, "5");
  ASSERT_EQ(v.screens.size(), 2u);
  EXPECT_EQ(underline_on(v.screens[0]), (GridCell{1, 2}));
  // The underline: screen pixels (80,130) to (88,130).
  EXPECT_EQ(count_colour(d, 80, 130, 88, 130, 14), 9);
  // A digit typed at once lands on that cell and nowhere else.
  CellReading typed = cell_on(v.screens[1], {1, 2});
  EXPECT_EQ(typed.character, '5');
  EXPECT_EQ(typed.colour, 10);
  EXPECT_EQ(first_difference(v.screens[0], with_cell_from(v.screens[1], v.screens[0], {1, 2})), "");
}

TEST(CrossnumberPlay, EveryMoveOfTheTable) {
  for (const Moves& m : move_table) {
    const std::string path = path_to(m.from);
    for (int arrow = 0; arrow < 4; ++arrow) {
      GridCell expected = destination(m.from, arrow);
      SCOPED_TRACE(std::string(arrow_names[arrow]) + " from " + describe(m.from) + " after \"" + path + "\"");
      DisplayState d = framed_display();
      // The path, the arrow, then a digit: it lands where the text cursor went with the underline.
      Visit v = visit(d, path + arrow_names[arrow] + " 6");
      ASSERT_GE(v.screens.size(), 3u);
      const auto& before = v.screens[v.screens.size() - 3];
      const auto& after = v.screens[v.screens.size() - 2];
      EXPECT_EQ(underline_on(before), m.from) << "before the arrow";
      EXPECT_EQ(underline_on(after), expected) << "after the arrow";
      CellReading typed = cell_on(v.screens.back(), expected);
      EXPECT_EQ(typed.character, '6');
      EXPECT_EQ(typed.colour, 10);
      EXPECT_EQ(first_difference(after, with_cell_from(v.screens.back(), after, expected)), "")
          << "the digit changed more than its cell";
    }
  }
}

TEST(CrossnumberPlay, RepeatedRightAndLeftVisitTheirCycles) {
  struct Cycle {
    const char* key;
    std::vector<GridCell> cells;
  };
  const Cycle cycles[] = {
      {"{Right}", {{1, 2}, {1, 4}, {2, 5}, {3, 4}, {4, 5}, {5, 4}}},
      {"{Left}", {{1, 2}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {1, 4}}},
  };
  for (const Cycle& cycle : cycles) {
    SCOPED_TRACE(cycle.key);
    std::string keys;
    for (int i = 0; i < 13; ++i) keys += std::string(cycle.key) + " ";
    DisplayState d = framed_display();
    Visit v = visit(d, keys);
    ASSERT_EQ(v.screens.size(), 14u);
    for (size_t i = 0; i < v.screens.size(); ++i)
      EXPECT_EQ(underline_on(v.screens[i]), cycle.cells[i % 6]) << "after " << i << " presses";
  }
}

TEST(CrossnumberPlay, DigitsReplaceEachOtherAndSpaceRestoresShade) {
  DisplayState d = framed_display();
  const GridCell cell{2, 3};
  Visit v = visit(d, path_to(cell) + "1 2 3 4 5 6 7 8 9 {Space} 5");
  const size_t start = v.screens.size() - 12;  // the screen before "1"
  const auto& entered = v.screens[start];
  ASSERT_EQ(underline_on(entered), cell);
  for (int digit = 1; digit <= 9; ++digit) {
    SCOPED_TRACE("digit " + std::to_string(digit));
    const auto& screen = v.screens[start + digit];
    CellReading reading = cell_on(screen, cell);
    EXPECT_EQ(reading.character, '0' + digit);
    EXPECT_EQ(reading.colour, 10);
    EXPECT_EQ(first_difference(entered, with_cell_from(screen, entered, cell)), "") << "outside the cell";
  }
  const auto& blanked = v.screens[start + 10];
  EXPECT_EQ(first_difference(entered, blanked), "") << "Space gives back the shade in white";
  CellReading again = cell_on(v.screens[start + 11], cell);
  EXPECT_EQ(again.character, '5');
  EXPECT_EQ(again.colour, 10);
}

TEST(CrossnumberPlay, KeysWithoutMeaningChangeNothing) {
  const char* const keys[] = {"0", "A", "z", "P", "W", "{Esc}", "+", "-", "{Enter}", "{Tab}", "{Backspace}",
                              "=", ":", "{F1}", "{F10}", "{Home}", "{End}", "{PgUp}", "{PgDn}", "{Ins}", "{Del}",
                              "{KP5}", "{Shift}", "{LBrace}", "!"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    DisplayState d = framed_display();
    Visit v = visit(d, std::string("{Right} 4 ") + key + " 7");
    ASSERT_EQ(v.screens.size(), 5u) << "the section left";
    EXPECT_EQ(first_difference(v.screens[2], v.screens[3]), "");
    // The loop still runs and the text cursor is still on the cell.
    CellReading typed = cell_on(v.screens[4], {1, 4});
    EXPECT_EQ(typed.character, '7');
  }
}

TEST(CrossnumberPlay, QuitLeavesOnlyThePrompt) {
  DisplayState expected = framed_display();
  set_text_colour(expected, 14);
  move_text_cursor(expected, 10, 10);
  print_text(expected, "Press +");

  for (const char* key : {"Q", "q"}) {
    SCOPED_TRACE(key);
    DisplayState d = framed_display();
    Visit v = visit(d, std::string("{Down} 3 / {Space} ") + key + " x");
    EXPECT_TRUE(v.left) << "did not leave";
    EXPECT_EQ(v.screens.size(), 5u) << "keys read after leaving";
    EXPECT_EQ(first_difference(expected.pixels, d.pixels, {0, 56, 639, 424}), "");
    EXPECT_EQ(text_colour_at(d, 10, 10), 14);
    EXPECT_EQ(d.text_colour, 14);
    EXPECT_EQ(d.window_top, 1);
    EXPECT_EQ(d.window_bottom, graphics_text_rows);
    EXPECT_EQ(text_at(d, 29, 45, 9), "Q To Quit") << "the help line stays until the frame repaints";
  }
}

TEST(CrossnumberSolution, EndsOnlyOnSpaceAndLeavesThePuzzle) {
  DisplayState d = framed_display();
  // Digit 4 on (1,4), the cursor on (1,4); then the solution, keys it must drop, and Space; then a digit.
  Visit v = visit(d, "{Right} 4 / Q q 5 {Down} {Left} {Up} {Right} ? / {Esc} + - 0 {F1} {Space} 8 {Down}");
  ASSERT_EQ(v.screens.size(), 21u) << "the section left";
  const auto& playing = v.screens[2];
  const auto& solution = v.screens[3];

  DisplayState shown;
  shown.mode = graphics_mode;
  shown.pixels = solution;
  EXPECT_EQ(text_at(shown, 5, 38, 41), padded_solution_row("      VexumTEASER"));
  EXPECT_EQ(text_at(shown, 6, 38, 41), padded_solution_row("        Solution"));
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE("solution row " + std::to_string(7 + i));
    EXPECT_EQ(text_at(shown, 7 + i, 38, 41), padded_solution_row(std::string(solution_lines[i])));
    EXPECT_EQ(text_colour_at(shown, 7 + i, 38), 11);
  }
  EXPECT_EQ(text_at(shown, 18, 38, 41), padded_solution_row(std::string(solution_totals_line) + "Press Spacebar"));
  EXPECT_EQ(text_colour_at(shown, 18, 39), 11);
  EXPECT_EQ(text_colour_at(shown, 18, 59), 14);
  EXPECT_EQ(text_colour_at(shown, 5, 44), 11);
  EXPECT_EQ(text_at(shown, 4, 38, 41), std::string(41, ' '));
  EXPECT_EQ(text_at(shown, 19, 38, 41), std::string(41, ' '));

  // Left of the panel nothing changes; every key but Space is dropped.
  EXPECT_EQ(first_difference(playing, solution, {0, 0, 295, 479}), "");
  EXPECT_EQ(first_difference(playing, solution, {632, 0, 639, 479}), "") << "right of the panel";
  for (size_t i = 4; i <= 17; ++i)
    EXPECT_EQ(first_difference(solution, v.screens[i]), "") << "after key " << i;
  // Space gives back the page as it was, with the digit and the cursor; the next digit lands on the cell.
  EXPECT_EQ(first_difference(playing, v.screens[18]), "");
  CellReading typed = cell_on(v.screens[19], {1, 4});
  EXPECT_EQ(typed.character, '8');
  EXPECT_EQ(typed.colour, 10);
  EXPECT_EQ(underline_on(v.screens[20]), (GridCell{3, 4}));
}

TEST(CrossnumberSolution, SupportPanelBeforeAndAfter) {
  DisplayState d = framed_display();
  Visit v = visit(d, "? {Space}");
  ASSERT_EQ(v.screens.size(), 3u);
  EXPECT_EQ(first_difference(v.screens[0], v.screens[2]), "");

  DisplayState shown;
  shown.mode = graphics_mode;
  shown.pixels = v.screens[0];
  struct Appeal {
    int row, column;
    const char* text;
  };
  const Appeal appeal[] = {{7, 54, " PLEASE "},     {8, 55, " HELP "},       {9, 56, " US "},
                           {10, 55, " STAY "},      {11, 56, " IN "},        {12, 55, " Zeve "},
                           {13, 52, " PUBLISHING "}, {15, 52, " Support Us "}, {16, 46, " With A Small Donation "}};
  std::map<int, std::string> rows;
  for (int row = 5; row <= 18; ++row) rows[row] = std::string(41, static_cast<char>(178));
  for (const Appeal& a : appeal) rows[a.row].replace(a.column - 38, std::string(a.text).size(), a.text);
  for (const auto& [row, text] : rows) {
    SCOPED_TRACE("panel row " + std::to_string(row));
    EXPECT_EQ(text_at(shown, row, 38, 41), text);
    for (int k = 0; k < 41; ++k) {
      if (text[k] == ' ') continue;
      EXPECT_EQ(text_colour_at(shown, row, 38 + k), text[k] == static_cast<char>(178) ? 11 : 14) << "column " << 38 + k;
    }
  }
  EXPECT_EQ(text_at(shown, 19, 38, 41), std::string(41, ' '));
  EXPECT_EQ(text_at(shown, 4, 38, 41), std::string(41, ' '));
}
