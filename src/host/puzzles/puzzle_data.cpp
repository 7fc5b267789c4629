/*
 * Turns the pages' constant board text into two structured puzzles, and reads a reader's answers
 * back off the text screen. A puzzle is built on the first call of its accessor and shared by
 * reference from then on. The crossword is built in a fixed order, blocks, then square numbers,
 * then entries, because each step reads what the one before it filled in. A reader's entries begin
 * as an untouched puzzle and are overwritten square by square from the screen, so what was last
 * seen of a puzzle stays after it has gone.
 */
#include "host/puzzles/puzzle_data.h"

#include "crossnumber/crossnumber_board.h"
#include "crossword/crossword_board.h"
#include "crossword/crossword_clues.h"
#include "crossword/crossword_panel.h"
#include "display/display_host.h"
#include "display/font.h"
#include "display/screen_reading.h"

namespace {

// Rows and columns count from 1. A position off the grid is answered as not open before the array
// is indexed, so callers may probe one step past an edge and the border acts as a block.
bool open_square(const CrosswordPuzzle& p, int row, int column) {
  return row >= 1 && row <= crossword_rows && column >= 1 && column <= crossword_columns &&
         p.blocks[row - 1][column - 1] != '#';
}

// The ordinary rule: an open square that begins an across or a down entry takes the next number.
void number_squares(CrosswordPuzzle& p) {
  int next = 1;
  for (int row = 1; row <= crossword_rows; ++row)
    for (int column = 1; column <= crossword_columns; ++column) {
      if (!open_square(p, row, column)) continue;
      // An open square with no open neighbour to its right starts no across entry, so a run of one
      // square earns no number in that direction; the same goes for down.
      bool across = !open_square(p, row, column - 1) && open_square(p, row, column + 1);
      bool down = !open_square(p, row - 1, column) && open_square(p, row + 1, column);
      // A square that begins both an across and a down entry uses up one number, not two. The
      // others keep the 0 they were initialised with.
      if (across || down) p.numbers[row - 1][column - 1] = next++;
    }
}

// The entries of one direction from the page's clue table, each from its numbered square to the next block.
std::vector<CrosswordEntry> entries_of(const CrosswordPuzzle& p, const std::vector<ClueEntry>& clues, bool across) {
  std::vector<CrosswordEntry> entries;
  for (const ClueEntry& clue : clues) {
    // The length starts at 0 and serves as the offset of the square being tested: an across entry
    // from column 3 with a block at column 8 tests columns 3 to 8 and ends with length 5.
    CrosswordEntry e;
    e.number = clue.number;
    // number_squares gives a number to one square only, so at most one square matches and the
    // search needs no early exit.
    for (int row = 1; row <= crossword_rows; ++row)
      for (int column = 1; column <= crossword_columns; ++column)
        if (p.numbers[row - 1][column - 1] == clue.number) {
          e.row = row;
          e.column = column;
        }
    while (open_square(p, e.row + (across ? 0 : e.length), e.column + (across ? e.length : 0))) ++e.length;
    e.clue_cp437 = clue.text;
    e.clue_utf8 = utf8_from_cp437(clue.text);
    entries.push_back(std::move(e));
  }
  return entries;
}

CrosswordPuzzle make_crossword() {
  CrosswordPuzzle p;
  for (int row = 1; row <= crossword_rows; ++row) {
    p.blocks[row - 1] = grid_squares[row - 1];
    std::string letters;
    for (int column = 1; column <= crossword_columns; ++column)
      letters += is_blocked({row, column}) ? '#' : solution_rows[2 * row - 1][2 * column - 1];
    p.solution[row - 1] = letters;
  }
  // Must come before entries_of, which finds where an entry starts by its number in the grid.
  number_squares(p);
  // The clue tables as the page fills them on entry, the smiling face of down 24 included.
  ClueState clues;
  fill_clue_tables(clues);
  p.across = entries_of(p, clues.across_clues, true);
  p.down = entries_of(p, clues.down_clues, false);
  return p;
}

// Both characters must be digits, as nothing is checked: "29" gives 2 * 10 + 9. A total padded
// with a space would come out wrong.
int two_digits(std::string_view text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

CrossnumberPuzzle make_crossnumber() {
  CrossnumberPuzzle p;
  constexpr std::string_view shade = "░"_cp437;
  for (int g = 1; g <= crossnumber_size; ++g) {
    // A line of cells: "║ 7 ║ ░ ║ ..." with " = 29" after it; a cell's digit two columns into it.
    std::string_view board = board_lines[2 * g - 1], solved = solution_lines[2 * g - 1];
    for (int c = 1; c <= crossnumber_size; ++c) {
      // Cells are four characters apart, so the digits stand at 2, 6, 10, 14 and 18 in both the
      // board and the solution line.
      size_t at = static_cast<size_t>(4 * c - 2);
      p.solution[g - 1][c - 1] = solved[at] - '0';
      // The shade is a single byte in code page 437, so comparing one character is enough;
      // whatever else stands there is a printed digit.
      p.given[g - 1][c - 1] = board[at] != shade[0];
    }
    p.row_totals[g - 1] = two_digits(board, board.size() - 2);
  }
  // " 23  26  27  28  23": each total right-aligned under its column's digit.
  for (int c = 1; c <= crossnumber_size; ++c)
    p.column_totals[c - 1] = two_digits(board_totals_line, static_cast<size_t>(4 * c - 3));
  p.title = utf8_from_cp437(crossnumber_title);
  p.subtitle = utf8_from_cp437(crossnumber_subtitle);
  p.notice = utf8_from_cp437(publisher_notice);
  for (int i = 0; i < 2; ++i) p.instructions[i] = utf8_from_cp437(crossnumber_instructions[i]);
  return p;
}

}  // namespace

const CrosswordPuzzle& crossword_puzzle() {
  static const CrosswordPuzzle puzzle = make_crossword();
  return puzzle;
}

const CrossnumberPuzzle& crossnumber_puzzle() {
  static const CrossnumberPuzzle puzzle = make_crossnumber();
  return puzzle;
}

PuzzleEntries::PuzzleEntries() {
  // The rows must have their full width from the start, since letters are read and written by
  // index with no check of length.
  for (std::string& row : letters) row.assign(crossword_columns, ' ');
  const CrossnumberPuzzle& p = crossnumber_puzzle();
  // Givens start as their digits and hidden cells as 0, so a puzzle that was never shown still
  // exports with its givens in place.
  for (int g = 0; g < crossnumber_size; ++g)
    for (int c = 0; c < crossnumber_size; ++c) digits[g][c] = p.given[g][c] ? p.solution[g][c] : 0;
}

// The puzzle's squares as its offer declares them: each open square's text cell, at the middle of the pixels it
// covers, holds what the reader typed there.
void take_puzzle_entries(const DisplayState& d, PuzzleEntries& entries, RowRange rows) {
  const KeyOffer* offer = key_offer(d);
  // Returning here leaves the entries untouched, which is how a puzzle's last state outlives its
  // time on the screen.
  if (offer == nullptr || offer->squares.empty()) return;
  bool crossword = offer->screen_name == "crossword", crossnumber = offer->screen_name == "crossnumber";
  if (!crossword && !crossnumber) return;
  (crossword ? entries.crossword_shown : entries.crossnumber_shown) = true;
  for (const DeclaredSquare& square : offer->squares) {
    int r = square.grid_row - 1, c = square.grid_column - 1;
    bool inside = r >= 0 && c >= 0 && (crossword ? r < crossword_rows && c < crossword_columns
                                                 : r < crossnumber_size && c < crossnumber_size);
    if (!inside || square.kind != SquareKind::open) continue;
    // The middle pixel divided by the cell height gives the text row from 0, and the 1 makes it
    // count from 1. With cells 16 pixels high, a square from 32 to 47 has its middle at 39 and
    // lies in text row 3.
    int row = (square.area.top + square.area.bottom) / 2 / cell_height + 1;
    // Both bounds are inclusive pixel rows. A text row that overlaps the range even partly is
    // read; one wholly above or below it keeps its earlier value.
    if (row * cell_height - 1 < rows.top || (row - 1) * cell_height > rows.bottom) continue;
    int column = (square.area.left + square.area.right) / 2 / cell_width + 1;
    int ch = read_cell(d, row, column).character;
    // Whatever is not a capital letter, or a digit from 1 to 9 in the other puzzle, counts as an
    // empty square, so erasing an answer on the screen erases it here too.
    if (crossword) entries.letters[r][c] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch) : ' ';
    else entries.digits[r][c] = ch >= '1' && ch <= '9' ? ch - '0' : 0;
  }
}

PuzzleEntries solved_entries() {
  PuzzleEntries entries;
  entries.crossword_shown = entries.crossnumber_shown = true;
  const CrosswordPuzzle& w = crossword_puzzle();
  // Blocked squares keep the space from the constructor, as `letters` never holds the '#' that the
  // solution uses.
  for (int row = 0; row < crossword_rows; ++row)
    for (int column = 0; column < crossword_columns; ++column)
      if (w.solution[row][column] != '#') entries.letters[row][column] = w.solution[row][column];
  entries.digits = crossnumber_puzzle().solution;
  return entries;
}
