// The two puzzles as the files and the sheet that take them away describe them: what the magazine gives (the
// grids, numbers, clues, givens, totals, instructions and solutions, read from the pages' own constant data) and
// what the reader left in them (read from the screen while a puzzle was shown).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "display/display_types.h"

constexpr int crossword_rows = 9, crossword_columns = 16;
constexpr int crossnumber_size = 5;

// One entry of the crossword: its number, where it starts (grid row and column from 1), how many squares it
// covers, and its clue as the reader sees it, in UTF-8 and in code page 437.
struct CrosswordEntry {
  int number = 0;
  int row = 1, column = 1;
  int length = 0;
  std::string clue_utf8;
  std::string clue_cp437;
};

struct CrosswordPuzzle {
  std::array<std::string, crossword_rows> blocks;    // by row: '#' a blocked square, '.' an open one
  std::array<std::string, crossword_rows> solution;  // by row: the answer letter, '#' where blocked
  std::array<std::array<int, crossword_columns>, crossword_rows> numbers{};  // 0 where a square has no number
  std::vector<CrosswordEntry> across, down;          // in number order
};

struct CrossnumberPuzzle {
  std::array<std::array<int, crossnumber_size>, crossnumber_size> solution{};  // the digits by row
  std::array<std::array<bool, crossnumber_size>, crossnumber_size> given{};    // printed on the board
  std::array<int, crossnumber_size> row_totals{}, column_totals{};
  std::string title, subtitle, notice;          // UTF-8
  std::array<std::string, 2> instructions;      // UTF-8, "░" standing for a hidden cell
};

// The puzzles, made once from the pages' data.
const CrosswordPuzzle& crossword_puzzle();
const CrossnumberPuzzle& crossnumber_puzzle();

// What the reader left in the puzzles: each puzzle as it stood the last time it was on the screen, blank when it
// never was.
struct PuzzleEntries {
  bool crossword_shown = false, crossnumber_shown = false;
  std::array<std::string, crossword_rows> letters;  // by row: 'A'-'Z', or ' ' for an empty or blocked square
  std::array<std::array<int, crossnumber_size>, crossnumber_size> digits{};  // 1-9, or 0 where a hidden cell is
                                                                             // blank (the givens are their digits)
  PuzzleEntries();
};

// Takes the puzzle on the screen, if one is, into `entries`: the letters of the crossword's open squares or the
// digits of the crossnumber's hidden cells, at the squares that the puzzle's offer declares. Called at each key
// wait; a wait whose offer declares no squares (the section's own wait after a puzzle is left) reads nothing.
// Only the squares whose text cells lie in `rows` (screen pixel rows) are read: the rows written since the last
// read, or the whole screen.
void take_puzzle_entries(const DisplayState& d, PuzzleEntries& entries, RowRange rows = {0, screen_height - 1});

// The entries of a fully solved puzzle, for tests and benchmarks: the solution in every square and cell.
PuzzleEntries solved_entries();
