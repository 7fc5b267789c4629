// The puzzles taken away: their data read from the pages, the reader's entries read from the puzzle's screen
// through a run, and the Across Lite file read back field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "crossword/crossword_board.h"
#include "crossword/crossword_clues.h"
#include "crossword/crossword_play.h"
#include "host/headless/headless_host.h"
#include "host/common/key_script.h"
#include "host/puzzles/puzzle_files.h"
#include "host/puzzles/puzzle_sheet.h"
#include "host/puzzles/puzzle_watch.h"
#include "shell/magazine.h"

namespace {

// Checks the puzzles' tables against each other, plays key scripts to see which entries a run
// leaves, and takes a .puz file apart byte by byte. The run tests send keys through a headless
// host wrapped in a watching host, read the entries from the watcher once the magazine has ended,
// and compare them both as cells and as the text of the laid-out sheet. The file test builds its
// bytes from known entries and works out the checksums with its own code, so that a mistake in the
// exporter shows as a difference.
TEST(PuzzleData, CrosswordNumbersAndEntriesAreThoseOfTheGridAndTheClueTables) {
  const CrosswordPuzzle& p = crossword_puzzle();
  std::set<int> numbers;
  for (const auto& row : p.numbers)
    for (int n : row)
      if (n != 0) numbers.insert(n);
  EXPECT_EQ(numbers.size(), clue_number_positions.size());
  for (const ClueNumberPosition& position : clue_number_positions) EXPECT_TRUE(numbers.count(position.number));
  // The loops below index the clue tables with the puzzle's own indices, so unequal lengths must
  // end the test here.
  ASSERT_EQ(p.across.size(), across_clue_texts.size());
  ASSERT_EQ(p.down.size(), down_clue_texts.size());
  for (size_t i = 0; i < p.across.size(); ++i) EXPECT_EQ(p.across[i].number, across_clue_texts[i].number);
  for (size_t i = 0; i < p.down.size(); ++i) EXPECT_EQ(p.down[i].number, down_clue_texts[i].number);
  // Each entry starts and ends at a block or an edge.
  for (const CrosswordEntry& e : p.across) {
    SCOPED_TRACE("across " + std::to_string(e.number));
    EXPECT_GE(e.length, 2);
    // Rows and columns count from 1 and the strings from 0, so the square before the entry is at
    // column - 2 and the one after it at column + length - 1. BUS, at column 1 with length 3, ends
    // before index 3; AGO, at column 14, gives 14 + 3 = 17, past the 16 columns. The edge is
    // tested first so that no index falls outside the row.
    EXPECT_TRUE(e.column == 1 || p.blocks[e.row - 1][e.column - 2] == '#');
    EXPECT_TRUE(e.column + e.length > crossword_columns || p.blocks[e.row - 1][e.column + e.length - 1] == '#');
  }
  for (const CrosswordEntry& e : p.down) {
    SCOPED_TRACE("down " + std::to_string(e.number));
    EXPECT_GE(e.length, 2);
    EXPECT_TRUE(e.row == 1 || p.blocks[e.row - 2][e.column - 1] == '#');
    EXPECT_TRUE(e.row + e.length > crossword_rows || p.blocks[e.row + e.length - 1][e.column - 1] == '#');
  }
  EXPECT_EQ(p.down[15].number, 24);
  EXPECT_EQ(p.down[15].clue_utf8, "Fish fry to come? \u263A");
}

TEST(PuzzleData, CrosswordSolutionIsThePanelsAndFillsEveryOpenSquare) {
  const CrosswordPuzzle& p = crossword_puzzle();
  EXPECT_EQ(p.solution[0], "BUS#ACNE#DYE#AGO");
  EXPECT_EQ(p.solution[8], "GIG#SPA#MESH#SKY");
  for (int r = 0; r < crossword_rows; ++r)
    for (int c = 0; c < crossword_columns; ++c) {
      char letter = p.solution[r][c];
      // Comparing the two conditions catches both a letter on a block and a block on an open
      // square.
      EXPECT_EQ(letter == '#', p.blocks[r][c] == '#') << r + 1 << "," << c + 1;
      if (letter != '#') {
        EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << r + 1 << "," << c + 1;
      }
    }
}

TEST(PuzzleData, CrossnumberTotalsAreTheSumsOfTheSolutionAndTheGivensAChequerboard) {
  const CrossnumberPuzzle& p = crossnumber_puzzle();
  int givens = 0;
  for (int r = 0; r < crossnumber_size; ++r) {
    int row_sum = 0, column_sum = 0;
    for (int c = 0; c < crossnumber_size; ++c) {
      row_sum += p.solution[r][c];
      // The swapped indices sum column r while the line above sums row r; one pass does both
      // because the grid is square.
      column_sum += p.solution[c][r];
      EXPECT_EQ(p.given[r][c], (r + c) % 2 == 0);
      givens += p.given[r][c];
    }
    EXPECT_EQ(p.row_totals[r], row_sum);
    EXPECT_EQ(p.column_totals[r], column_sum);
  }
  // A chequerboard of 25 cells that starts with a given has 13 givens, which leaves 12 cells to
  // fill.
  EXPECT_EQ(givens, 13);
  EXPECT_EQ(p.row_totals[0], 29);
  EXPECT_EQ(p.column_totals[3], 28);
  // The count is in bytes: 15 for the words and their spaces, and 3 for the shade character in
  // UTF-8.
  EXPECT_EQ(p.instructions[0].substr(0, 18), "Hidden numbers \u2591");
}

// The keys that fill the whole crossword from its first square: each row typed with Right (which wraps within the
// row), then Right to column 3, open in every row, and Down to the next row.
std::string crossword_solving_keys() {
  const CrosswordPuzzle& p = crossword_puzzle();
  std::string keys;
  // Follows the cursor that the keys move, so that each letter is taken from the column where it
  // will be typed.
  Square at = {1, 1};
  for (int r = 1; r <= crossword_rows; ++r) {
    int open = static_cast<int>(std::count(p.blocks[r - 1].begin(), p.blocks[r - 1].end(), '.'));
    // As many moves as there are open squares bring the cursor round to the column it started
    // from. Row 1 has 13: after 13 letters it is at column 1 again, and two more Rights take it to
    // column 3.
    for (int i = 0; i < open; ++i, at = nearest_open_square(at, Arrow::right))
      keys += std::string(" ") + p.solution[r - 1][at.column - 1] + " {Right}";
    for (; at.column != 3; at = nearest_open_square(at, Arrow::right)) keys += " {Right}";
    at = nearest_open_square(at, Arrow::down);
    keys += " {Down}";
  }
  return keys;
}

PuzzleEntries entries_of_run(const std::string& keys) {
  auto reader = std::make_unique<KeyScriptReader>();
  reader->add_text(keys);
  HeadlessHost host(std::move(reader), "");
  // The magazine must run on the watcher and not on the host inside it, or the watcher would have
  // no screens to read entries from.
  PuzzleWatchHost watch(host);
  run_magazine(watch, HostLocks{});
  EXPECT_TRUE(host.script_error().empty()) << host.script_error();
  return watch.entries();
}

// The entries each sheet shows, in the order they are laid out: row by row, the crossword's then the
// crossnumber's (its givens besides).
std::string sheet_entries(const PuzzleEntries& entries) {
  Sheet sheet = lay_out_sheet(entries, letter_paper());
  std::string shown;
  // The bar closes each page, so the place of the text tells the puzzle: "BU||" is the crossword's
  // and "|369|" the crossnumber's.
  for (size_t page = 0; page < 2; ++page) {
    for (const SheetItem& item : sheet.pages[page].items)
      if (item.mark == "entry") shown += item.text;
    shown += "|";
  }
  return shown;
}

struct RunCase {
  const char* name;
  // Empty in the two solved rows, where the loop puts in the longer key strings built elsewhere.
  const char* keys;
  const char* first_row;   // the crossword's first row as the reader left it
  const char* digits;      // the crossnumber's hidden cells that the reader filled, row by row
  const char* shown;       // what the sheet's two puzzle pages show of the reader's
};

// The hidden cells are filled in a winding path: 3 6 rightwards, 7 8 1 leftwards, 9 7 rightwards,
// 8 2 5 leftwards, then 7 9. Read row by row that is 36 187 97 528 79, the digits expected below.
const std::string crossnumber_solving_keys =
    " 3 {Right} 6 {Right} 7 {Left} 8 {Left} 1 {Left} 9 {Right} 7 {Right} 8 {Left} 2 {Left} 5 {Left} 7 {Right} 9";

TEST(PuzzleEntries, EachRunLeavesThePuzzlesAsTheyWereLastOnTheScreen) {
  const std::string solved_crossword = "x x c" + crossword_solving_keys();
  // Showing the solution must not count as the reader's entries, so B and then U around it leave
  // only "BU". Leaving the section keeps what was entered, while entering it again starts blank.
  // In half_solved the Q lies below the first row, so only the sheet's text has it.
  const RunCase cases[] = {
      {"fresh", "x x {Esc}", "", "", "||"},
      {"half_solved", "x x c B {Right} U {Right} S {Down} {Down} Q", "BUS", "", "BUSQ||"},
      {"solution_shown", "x x c B / {Enter} {Right} U", "BU", "", "BU||"},
      {"left_the_section", "x x c B {Right} U 0", "BU", "", "BU||"},
      {"entered_again", "x x c B {Right} U 0 ? c", "", "", "||"},
      {"crossnumber_half", "x x b 3 {Right} 6 {Right} {Down} 9 / {Space} q", "", "369", "|369|"},
      {"crossnumber_blanked", "x x b 3 {Right} 6 {Left} {Space}", "", "6", "|6|"},
      {"crossnumber_solved", "", "", "361879752879", "|361879752879|"},
      {"crossword_solved", "", "BUS ACNE DYE AGO", "", ""},
  };
  for (const RunCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::string keys = row.keys;
    if (std::string(row.name) == "crossnumber_solved") keys = "x x b" + crossnumber_solving_keys;
    if (std::string(row.name) == "crossword_solved") keys = solved_crossword;
    PuzzleEntries entries = entries_of_run(keys);
    std::string first_row = entries.letters[0];
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased
    // and compares equal to "".
    first_row.erase(first_row.find_last_not_of(' ') + 1);
    EXPECT_EQ(first_row, row.first_row);
    std::string digits;
    const CrossnumberPuzzle& p = crossnumber_puzzle();
    for (int r = 0; r < crossnumber_size; ++r)
      for (int c = 0; c < crossnumber_size; ++c)
        if (!p.given[r][c] && entries.digits[r][c] != 0) digits += std::to_string(entries.digits[r][c]);
    EXPECT_EQ(digits, row.digits);
    if (std::string(row.name) == "crossword_solved") {
      // The sheet's text is not compared in this case; the whole grid of letters is checked
      // instead, and the row's shown stays unused.
      EXPECT_EQ(entries.letters, solved_entries().letters);
    } else {
      EXPECT_EQ(sheet_entries(entries), row.shown);
    }
  }
}

// The Across Lite file read back as its format describes it, with a checksum written here again.
uint16_t region_sum(const std::string& bytes, size_t from, size_t length, uint16_t sum) {
  // Each step rotates the 16-bit sum right by one and then adds the byte. From 0, the bytes 16, 9
  // and 55 give 0x10, then 0x08 + 9 = 0x11, then 0x8008 + 0x37 = 0x803F, the odd 0x11 having
  // carried its low bit to the top.
  for (size_t i = from; i < from + length; ++i) {
    sum = static_cast<uint16_t>((sum & 1) ? (sum >> 1) + 0x8000 : sum >> 1);
    sum = static_cast<uint16_t>(sum + static_cast<unsigned char>(bytes[i]));
  }
  return sum;
}

uint16_t short_at(const std::string& bytes, size_t at) {
  // The low byte comes first. The casts to unsigned keep a byte above 0x7F from spreading its sign
  // over the other half.
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(AcrossLiteFile, FieldsAndEveryChecksumReadBack) {
  PuzzleEntries entries;
  entries.letters[0] = "BU  A           ";
  const std::string puz = crossword_puz(entries);
  ASSERT_GT(puz.size(), 0x34u + 2 * 144);
  // The length is given because a string made from the literal alone would stop before the NUL,
  // which is part of the field.
  EXPECT_EQ(puz.substr(0x02, 12), std::string("ACROSS&DOWN\0", 12));
  EXPECT_EQ(puz.substr(0x18, 4), std::string("1.3\0", 4));
  EXPECT_EQ(puz[0x2C], 16);
  EXPECT_EQ(puz[0x2D], 9);
  EXPECT_EQ(short_at(puz, 0x2E), 55);
  const size_t cells = 144, solution_at = 0x34, state_at = 0x34 + cells;
  // The file writes blocks as dots in both grids. In the reader's grid an open square without a
  // letter is a dash, so the third square of "BU  A" becomes a dash and the fourth a dot.
  EXPECT_EQ(puz.substr(solution_at, 16), "BUS.ACNE.DYE.AGO");
  EXPECT_EQ(puz.substr(state_at, 16), "BU-.A---.---.---");
  EXPECT_EQ(puz.substr(state_at + 16, 16), "---.---.----.---");

  // The texts: title, author, copyright, 55 clues, notes.
  std::vector<std::string> texts;
  size_t at = state_at + cells;
  while (at < puz.size()) {
    size_t end = puz.find('\0', at);
    // A text with no closing NUL must stop the test, since npos + 1 would send the loop back to
    // the start of the file.
    ASSERT_NE(end, std::string::npos);
    texts.push_back(puz.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(texts.size(), 59u);
  EXPECT_EQ(texts[0], "Velmorine Crossword");
  // By number, across before down at the same number: 1 across, 1 down, 2 down, 3 down, 4 across, 4 down.
  EXPECT_EQ(texts[3], across_clue_texts[0].text);  // 1
  EXPECT_EQ(texts[4], down_clue_texts[0].text);    // 1
  EXPECT_EQ(texts[5], down_clue_texts[1].text);    // 2
  EXPECT_EQ(texts[6], down_clue_texts[2].text);    // 3
  EXPECT_EQ(texts[7], across_clue_texts[1].text);  // 4
  EXPECT_EQ(texts[8], down_clue_texts[3].text);    // 4
  EXPECT_EQ(texts[57], across_clue_texts[26].text);  // 46
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Fish fry to come? :-)"), texts.end());

  uint16_t cib = region_sum(puz, 0x2C, 8, 0);
  EXPECT_EQ(short_at(puz, 0x0E), cib);
  uint16_t text_sum = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    bool clue = i >= 3 && i < 58;
    if (texts[i].empty()) continue;
    std::string counted = clue ? texts[i] : texts[i] + '\0';
    text_sum = region_sum(counted, 0, counted.size(), text_sum);
  }
  // Goes on from the header's sum through both grids, which lie next to each other, and then
  // through the texts, so the order of these steps matters.
  uint16_t whole = region_sum(puz, solution_at, 2 * cells, cib);
  for (size_t i = 0; i < texts.size(); ++i) {
    bool clue = i >= 3 && i < 58;
    std::string counted = clue ? texts[i] : texts[i] + '\0';
    if (!texts[i].empty()) whole = region_sum(counted, 0, counted.size(), whole);
  }
  EXPECT_EQ(short_at(puz, 0x00), whole);
  const uint16_t sums[4] = {cib, region_sum(puz, solution_at, cells, 0), region_sum(puz, state_at, cells, 0),
                            text_sum};
  const char* mask = "ICHEATED";
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The low bytes of the four sums are masked with the first four letters and the high bytes
    // with the last four: for the first sum, 'I' at 0x10 and 'A' at 0x14.
    EXPECT_EQ(static_cast<unsigned char>(puz[0x10 + i]), static_cast<unsigned char>(mask[i] ^ (sums[i] & 0xFF)));
    EXPECT_EQ(static_cast<unsigned char>(puz[0x14 + i]), static_cast<unsigned char>(mask[i + 4] ^ (sums[i] >> 8)));
  }
}

TEST(AcrossLiteFile, TextIsLatin1WithTheSmilingFaceSpelledOut) {
  EXPECT_EQ(latin1_from_cp437("Fish\x01"), "Fish:-)");
  EXPECT_EQ(latin1_from_cp437("caf\x82"), "caf\xE9");  // é
  EXPECT_EQ(latin1_from_cp437("\xB0"), "?");            // a shade: none in Latin-1
}

}  // namespace
