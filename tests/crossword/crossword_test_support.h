// Shared by the crossword tests: reading the underline cursor back from the
// screen, and a host that presses a list of keys while a test looks on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "crossword/crossword_board.h"
#include "display/display.h"
#include "display/display_state.h"

// A horizontal run of white pixels, in screen pixels.
struct WhiteRun {
  int x = 0, y = 0, length = 0;
};

// The white runs of 6 pixels or more over the grid (screen y 64-360, x 0-343): the clue numbers' strokes are
// shorter, so only underlines qualify.
std::vector<WhiteRun> long_white_runs_over_grid(const DisplayState& d);

// Where the underline of a square lies on the screen.
WhiteRun underline_of(Square s);

// Describes what is wrong when the screen does not show exactly the underline of `s`; "" when it does.
std::string underline_problem(const DisplayState& d, Square s);

// An entry of the grid: its first square, direction and length, numbered by the usual crossword rule (an open
// square gets the next number when an across or a down entry starts there), computed from blocked_in_test.
struct GridEntry {
  int number;
  Square first;
  bool across;
  int length;
};
std::vector<GridEntry> grid_entries();

// The blocked squares, by grid row, kept here independently of the page's own table.
bool blocked_in_test(Square s);
