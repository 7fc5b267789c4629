// Playing the crossword through its key loop: the cursor moves, typing, the
// keys that leave the cursor alone, the clue box, the solution view and
// leaving.
#include <gtest/gtest.h>

#include "crossword/crossword.h"
#include "crossword/crossword_panel.h"
#include "crossword/crossword_play.h"
#include "crossword/crossword_test_support.h"
#include "display/font.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"
#include "support/scripted_run.h"
#include "support/test_support.h"

namespace {

std::string describe(Square s) { return "(" + std::to_string(s.row) + "," + std::to_string(s.column) + ")"; }

// Runs the section under a key script that runs out while the key loop polls.
DisplayState play(const std::string& script) {
  DisplayState d = section_display();
  clear(d);
  // run_with_keys returns false when the script runs out before run_crossword returns, and true
  // when the section leaves by itself. The display handed back is thus the screen as the last key
  // left it, with the section still open.
  EXPECT_FALSE(run_with_keys(d, script, [&] { run_crossword(d); })) << "the section left on " << script;
  return d;
}

std::string letter_at(const DisplayState& d, Square s) { return text_at(d, letter_row(s), letter_column(s), 1); }

// Where the loop will act next: the text cursor, which it reads back on every pass.
Square text_cursor_square(const DisplayState& d) {
  // Undoes the grid's layout, where each square is two text rows and two text columns from the
  // next: a cursor at row 6, column 10 gives (1,1), and one at row 8, column 12 gives (2,2).
  return {(text_cursor_row(d) - 4) / 2, (text_cursor_column(d) - 8) / 2};
}

struct MoveCase {
  const char* script;
  Square expected;
};

}  // namespace

TEST(CrosswordCursor, ArrowsMoveToTheNearestOpenSquareAndWrap) {
  // Every script starts on square (1,1), so each is a whole path. Eleven presses of Right go from
  // column 1 to column 15, fourteen columns on, because three blocked squares in row 1 are stepped
  // over; Down then keeps to column 15.
  const MoveCase cases[] = {
      {"", {1, 1}},
      {"{Right}{Right}{Right}", {1, 5}},                                          // over the blocked (1,4)
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Up}", {8, 8}},                  // up from (1,8): (9,8) blocked
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Up}{Down}", {1, 8}},            // and down again, wrapping
      {"{Down}{Right}{Right}{Right}{Right}{Right}{Right}", {2, 9}},
      {"{Down}{Right}{Right}{Right}{Right}{Right}{Right}{Down}", {4, 9}},          // over the blocked (3,9)
      {"{Down}{Right}{Right}{Right}{Right}{Right}{Right}{Up}", {9, 9}},            // (1,9) blocked: wraps
      {"{Down}{Down}{Right}{Right}{Right}{Right}{Right}{Right}", {3, 10}},         // from (3,6) over three
      {"{Down}{Down}{Right}{Right}{Right}{Right}{Right}{Right}{Left}", {3, 6}},
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Down}{Down}{Down}", {4, 15}},
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Down}{Down}{Down}{Right}",
       {4, 2}},                                                                   // (4,16) and (4,1) blocked
      {"{Down}{Down}{Down}", {7, 1}},                                             // (4,1)-(6,1) blocked
      {"{Right}{Right}{Down}{Down}{Down}{Down}", {5, 3}},
      {"{Right}{Right}{Down}{Down}{Down}{Down}{Left}", {5, 14}},                   // (5,2) and (5,1) blocked
      {"{Right}{Right}{Up}", {9, 3}},                                             // column 3 is open throughout
      {"{Right}{Right}{Up}{Down}", {1, 3}},
      {"{Left}", {1, 16}},
      {"{Up}", {9, 1}},
      {"{KP6}{KP2}", {2, 2}},                                                     // the keypad with Num Lock off
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.script + ", expected " + describe(c.expected));
    DisplayState d = play(c.script);
    // The drawn underline and the text cursor are separate state. The underline is what the player
    // sees and the text cursor is what the loop steps from, so a move has to bring both to the
    // same square.
    EXPECT_EQ(underline_problem(d, c.expected), "");
    EXPECT_EQ(text_cursor_square(d), c.expected) << "text cursor at " << describe(text_cursor_square(d));
  }
}

TEST(CrosswordCursor, NearestOpenSquareNeverRestsOnABlockedSquare) {
  for (int r = 1; r <= grid_rows; ++r)
    for (int c = 1; c <= grid_columns; ++c) {
      // Only open squares can be starting points: the step back below could never return to a
      // blocked one.
      if (blocked_in_test({r, c})) continue;
      for (Arrow a : {Arrow::up, Arrow::down, Arrow::right, Arrow::left}) {
        Square to = nearest_open_square({r, c}, a);
        SCOPED_TRACE("from " + describe({r, c}) + " arrow " + std::to_string(static_cast<int>(a)));
        // Stops the test here on failure, since the step back needs an open square to start from.
        ASSERT_FALSE(blocked_in_test(to)) << "to " << describe(to);
        bool vertical = a == Arrow::up || a == Arrow::down;
        EXPECT_EQ(vertical ? to.column : to.row, vertical ? c : r) << "left its column or row";
        // Stepping back the other way returns to the start.
        Arrow back = a == Arrow::up ? Arrow::down : a == Arrow::down ? Arrow::up : a == Arrow::right ? Arrow::left : Arrow::right;
        // Catches a step that jumps too far. Right from (1,3) gives (1,5) and Left gives (1,3)
        // again; had Right passed over an open square, Left would stop on that one instead. A line
        // with a single open square also holds, as both steps end where they began.
        EXPECT_EQ(nearest_open_square(to, back), (Square{r, c}));
      }
    }
}

struct TypingCase {
  const char* script;
  const char* shown;
};

TEST(CrosswordPlay, TypingWritesIntoTheSquareWithoutMovingTheCursor) {
  const TypingCase cases[] = {
      {"a", "A"}, {"A", "A"}, {"ab", "B"}, {"a{Space}", " "}, {"zQ", "Q"}, {"a{Space}c", "C"},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.script);
    // The two arrows lead from (1,1) to (2,2), so the letter is tested away from the starting
    // square, where a cursor that was never read would go unnoticed.
    DisplayState d = play(std::string("{Right}{Down}") + c.script);
    EXPECT_EQ(letter_at(d, {2, 2}), c.shown);
    // A space lights no pixels, so there is no letter colour to read after an erased square.
    if (std::string(c.shown) != " ") {
      EXPECT_EQ(text_colour_at(d, letter_row({2, 2}), letter_column({2, 2})), 14);
    }
    EXPECT_EQ(underline_problem(d, {2, 2}), "");
    EXPECT_EQ(text_cursor_square(d), (Square{2, 2}));
    // (1,2) was passed on the way and must have stayed empty.
    EXPECT_EQ(letter_at(d, {1, 2}), " ");
  }
}

TEST(CrosswordPlay, KeysThatLeaveTheCursorWhereItWas) {
  // Each key from square (2,2) with a letter in it; a letter typed afterwards must land in the same square.
  const char* keys[] = {"+", "-", "]", "}", "/{Shift}", "?{Shift}", "{Esc}", "{Enter}", "{Tab}", "{Backspace}",
                        "{F1}", "{F10}", "{Home}", "{End}", "{PgUp}", "{Ins}", "{Del}", "5", "9", "*", "{LBrace}", "{KP5}"};
  // The solution view opened by "/" or "?" waits for a key and then acts on it, so those two
  // entries add {Shift}, which types nothing. A letter there would replace the W.
  for (const char* key : keys) {
    SCOPED_TRACE(std::string("key ") + key);
    // The W goes in first so that a key which erases or overwrites the square shows up.
    DisplayState d = play(std::string("{Right}{Down}w") + key);
    EXPECT_EQ(underline_problem(d, {2, 2}), "");
    EXPECT_EQ(text_cursor_square(d), (Square{2, 2}));
    EXPECT_EQ(letter_at(d, {2, 2}), "W");
    // The section puts this prompt at row 10, column 10 when it is left with "0".
    EXPECT_NE(text_at(d, 10, 10, 7), "Press +") << "the section left";

    // A second run from the start, as the first has already ended. The K replacing the W proves
    // that the key loop still takes input and still aims at (2,2).
    DisplayState then = play(std::string("{Right}{Down}w") + key + "k");
    EXPECT_EQ(letter_at(then, {2, 2}), "K");
  }
}

struct ClueCase {
  const char* script;
  const char* caption;
  int number;
  const char* text;
};

TEST(CrosswordClues, BoxStepsWrapsAndKeepsEachDirectionsIndex) {
  // Across and Down each remember their own place. In "+]+]-]" Across goes to 4, Down goes from 1
  // to 2, Across steps back to 1, and the last "]" shows Down still at 2.
  const ClueCase cases[] = {
      {"", "Across", 1, "Yellow ride to school"},
      {"+", "Across", 4, "Teenage complexion complaint"},
      {"++", "Across", 7, "Hair colour from a bottle"},  // shorter after the longest: no remains
      {"-", "Across", 46, "Canvas for a sunset"},
      {"-+", "Across", 1, "Yellow ride to school"},
      {"]", "Down", 1, "Naughty"},
      {"}", "Down", 1, "Naughty"},
      {"+++]", "Down", 1, "Naughty"},
      {"]-", "Down", 41, "Exist"},
      {"]-+", "Down", 1, "Naughty"},
      {"]++", "Down", 3, "Losing size when washed"},
      {"+]]", "Across", 4, "Teenage complexion complaint"},
      {"+]++]]", "Down", 3, "Losing size when washed"},
      {"+]+]-]", "Down", 2, "Puts to work"},
      {"]+++++++++++++++", "Down", 24, "Fish fry to come? \x01"},
      {"]++++++++++++++++", "Down", 25, "Plugs between periods"},
      {"{Right}{Down}]+{Left}{Up}", "Down", 2, "Puts to work"},  // the cursor moving changes nothing
  };
  for (const ClueCase& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.script);
    DisplayState d = play(c.script);
    std::string_view caption = std::string(c.caption) == "Across" ? clue_box_across_caption : clue_box_down_caption;
    // Both sides are converted from code page 437 only so that a failure prints readable text.
    EXPECT_EQ(utf8_from_cp437(text_at(d, 13, 45, 36)), utf8_from_cp437(caption));
    // Room for two digits and the terminator. The number is right-aligned, so 4 is compared as "
    // 4" and 46 as "46".
    char number[3];
    std::snprintf(number, sizeof number, "%2d", c.number);
    EXPECT_EQ(text_at(d, 14, 46, 2), number);
    std::string text = c.text;
    // Padding to the full 29 columns makes leftovers of a longer clue fail: "Hair colour from a
    // bottle" has 25 characters and needs 4 blanks after it. A text in the table may not exceed 29
    // characters, or the unsigned subtraction would wrap round.
    EXPECT_EQ(text_at(d, 14, 49, 29), text + std::string(29 - text.size(), ' '));
    EXPECT_EQ(text_colour_at(d, 14, 49), 14);
    EXPECT_EQ(text_colour_at(d, 13, 45), 2);
  }
}

namespace {

// The solution view as a test sees it: the screen just before "/" and while the view waits for its key.
struct SolutionRun {
  DisplayState d = section_display();
  std::vector<uint8_t> before, showing;
  bool waited = false;

  // slash_index is the number of keys pressed before the one that opens the view: 3 for
  // "b{Right}c/A", where {Right} counts as one key.
  explicit SolutionRun(const std::string& script, size_t slash_index) {
    ScriptedHost host(in_turn(script_keys_one_by_one(script), [&](const DisplayState& s, KeyWait wait, size_t pressed) {
      if (pressed == slash_index) before = s.pixels;
      // The key loop polls, while the solution view blocks for its key, so a blocking wait marks
      // the moment when the view is on screen. The pixels are copied because the run goes on
      // drawing over them.
      if (wait == KeyWait::wait) {
        showing = s.pixels;
        waited = true;
      }
    }));
    clear(d);
    EXPECT_FALSE(run_scripted(d, host, [&] { run_crossword(d); }));
  }
};

// Compares a rectangle of screen pixels of two pictures; "" when they agree.
std::string region_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int x1,
                              int y1, int x2, int y2) {
  // Both corners belong to the rectangle, and the search ends at the first differing pixel, going
  // line by line from the top.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      size_t i = static_cast<size_t>(y) * screen_width + x;
      if (expected[i] != actual[i])
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + "): expected " +
               std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
    }
  return "";
}

}  // namespace

TEST(CrosswordSolution, ViewCoversThePanelWithTheFilledGrid) {
  SolutionRun run("b{Right}c/A", 3);
  // Without a wait the saved picture would be empty, and the pixel reads below would run past its
  // end.
  ASSERT_TRUE(run.waited);
  // A fresh display given the saved pixels lets the text and colour helpers read the picture as if
  // it were on screen.
  DisplayState showing = section_display();
  showing.pixels = run.showing;

  // Rows 5-25, columns 45-79: the solution's characters where no red is, all red in blocked letter cells.
  for (int row = 5; row <= 25; ++row)
    for (int column = 45; column <= 79; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      // Text positions count from 1 and a character cell is 8 by 16 pixels, so row 6, column 46
      // starts at x 360, y 80.
      int x = 8 * (column - 1), y = 16 * (row - 1);
      int red = count_colour(showing, x, y, x + 7, y + 15, 12);
      int yellow = count_colour(showing, x, y, x + 7, y + 15, 14);
      int black = count_colour(showing, x, y, x + 7, y + 15, 0);
      // A cell has 8 * 16 = 128 pixels, so any other colour leaves the sum short.
      ASSERT_EQ(red + yellow + black, 128) << "a colour other than black, yellow and light red";
      // Letters stand on the even rows and columns, with the grid lines between them. Row 6,
      // column 46 is square (1,1) and row 22 is grid row 9.
      bool letter_cell = row >= 6 && row <= 22 && row % 2 == 0 && column % 2 == 0;
      Square s{(row - 4) / 2, (column - 44) / 2};
      if (letter_cell && blocked_in_test(s)) {
        EXPECT_EQ(red, 128) << "blocked square " << describe(s) << " not all light red";
      } else if (red == 0) {
        // The solution's text fills rows 5 to 23. Rows 24 and 25, and columns beyond the end of a
        // line, are expected to be blank.
        const std::string line = row <= 23 ? std::string(solution_rows[row - 5]) : "";
        std::string expected = column - 45 < static_cast<int>(line.size()) ? line.substr(column - 45, 1) : " ";
        EXPECT_EQ(text_at(showing, row, column, 1), expected);
      }
    }
  // Pixel 351 is the last of text column 44; the panel begins at column 45, which is x 352.
  EXPECT_EQ(region_difference(run.before, run.showing, 0, 56, 351, 424), "") << "the left half changed";

  // Closed again: the panel as before, the reader's letters, the underline, and the closing key typed.
  DisplayState after = section_display();
  after.pixels = run.d.pixels;
  // Only the panel is compared with the earlier picture, because the closing key has changed a
  // letter in the left half.
  EXPECT_EQ(region_difference(run.before, run.d.pixels, 352, 56, 639, 424), "") << "the panel differs";
  EXPECT_EQ(letter_at(run.d, {1, 1}), "B");
  // This square held C before the view opened. The A that closed the view was then typed as usual
  // and replaced it.
  EXPECT_EQ(letter_at(run.d, {1, 2}), "A");
  EXPECT_EQ(underline_problem(run.d, {1, 2}), "");
}

TEST(CrosswordSolution, ClosesBackToTheCurrentDownClue) {
  SolutionRun run("]++?x", 3);
  ASSERT_TRUE(run.waited);
  EXPECT_EQ(utf8_from_cp437(text_at(run.d, 13, 45, 36)), utf8_from_cp437(clue_box_down_caption));
  EXPECT_EQ(text_at(run.d, 14, 46, 2), " 3");
  EXPECT_EQ(region_difference(run.before, run.d.pixels, 352, 56, 639, 424), "");
  EXPECT_EQ(letter_at(run.d, {1, 1}), "X");
}

TEST(CrosswordSolution, ClosingWithSlashOpensItAgainAndZeroLeaves) {
  int waits = 0;
  DisplayState d = section_display();
  // The first "/" opens the view, the second closes it and is then acted on, opening it again, and
  // "0" closes that one and leaves. That makes two blocking waits.
  ScriptedHost host(
      in_turn(script_keys_one_by_one("//0"), [&](const DisplayState&, KeyWait wait, size_t) { waits += wait == KeyWait::wait; }));
  clear(d);
  EXPECT_TRUE(run_scripted(d, host, [&] { run_crossword(d); }));
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(text_at(d, 10, 10, 7), "Press +");
}

TEST(CrosswordPlay, ZeroLeavesOnlyThePrompt) {
  DisplayState d = section_display();
  clear(d);
  // Letters, a moved cursor, a Down clue and a closed solution view all come before the "0", so
  // each has had its chance to leave pixels behind.
  EXPECT_TRUE(run_with_keys(d, "ab{Right}c]+/{Shift}0", [&] { run_crossword(d); }));
  EXPECT_EQ(text_at(d, 10, 10, 7), "Press +");
  EXPECT_EQ(text_colour_at(d, 10, 10), 14);
  // The prompt's cell at row 10, column 10 starts at x 72, y 144, and its seven characters are 56
  // pixels wide.
  int prompt_left = 8 * 9, prompt_top = 16 * 9;
  int lit = 0;
  for (int y = 56; y <= 424; ++y)
    for (int x = 0; x < screen_width; ++x) {
      bool in_prompt = x >= prompt_left && x < prompt_left + 56 && y >= prompt_top && y < prompt_top + 16;
      lit += !in_prompt && d.pixels[y * screen_width + x] != 0;
    }
  EXPECT_EQ(lit, 0) << "pixels left in the content area besides the prompt";

  // The next visit starts afresh: an empty grid, across clue 1 and the cursor on square (1,1).
  EXPECT_FALSE(run_with_keys(d, "", [&] { run_crossword(d); }));
  // The display was not cleared between the visits, and these two squares held B and C in the
  // first one, so letters kept from that visit would show here.
  EXPECT_EQ(letter_at(d, {1, 1}), " ");
  EXPECT_EQ(letter_at(d, {1, 2}), " ");
  EXPECT_EQ(text_at(d, 14, 46, 2), " 1");
  EXPECT_EQ(utf8_from_cp437(text_at(d, 13, 45, 36)), utf8_from_cp437(clue_box_across_caption));
  EXPECT_EQ(underline_problem(d, {1, 1}), "");
}
