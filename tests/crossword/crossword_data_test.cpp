// The crossword's stored content checked against itself: the solution's
// answers, its grid against the board, the clue tables and the clue numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crossword/crossword_board.h"
#include "crossword/crossword_clues.h"
#include "crossword/crossword_panel.h"
#include "crossword/crossword_test_support.h"
#include "display/font.h"
#include "support/test_support.h"

namespace {

// The character of the solution at a square's letter cell: text row 4 + 2r, column 44 + 2c.
char solution_letter(Square s) { return solution_rows[letter_row(s) - board_first_row][letter_column(s) + 36 - 45]; }

std::string answer(const GridEntry& e) {
  std::string word;
  for (int i = 0; i < e.length; ++i)
    word += solution_letter(e.across ? Square{e.first.row, e.first.column + i} : Square{e.first.row + i, e.first.column});
  return word;
}

const std::vector<int> across_numbers = {1,  4,  7,  10, 13, 14, 15, 16, 17, 19, 21, 22, 26, 27,
                                         28, 30, 32, 34, 36, 39, 40, 41, 42, 43, 44, 45, 46};
const std::vector<int> down_numbers = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 18, 20,
                                       23, 24, 25, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 41};

}  // namespace

TEST(CrosswordData, EveryAnswerIsADictionaryWordOfItsEntrysLength) {
  std::ifstream dictionary("/usr/share/dict/american-english");
  ASSERT_TRUE(dictionary) << "the word list /usr/share/dict/american-english is missing";
  std::set<std::string> words;
  for (std::string w; std::getline(dictionary, w);) words.insert(w);

  for (int r = 1; r <= grid_rows; ++r)
    for (int c = 1; c <= grid_columns; ++c) {
      char letter = solution_letter({r, c});
      SCOPED_TRACE("square (" + std::to_string(r) + "," + std::to_string(c) + ")");
      if (blocked_in_test({r, c})) {
        EXPECT_EQ(letter, ' ');
      } else {
        EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << "got '" << letter << "'";
      }
    }

  for (const GridEntry& e : grid_entries()) {
    std::string word = answer(e);
    SCOPED_TRACE(std::to_string(e.number) + (e.across ? " across: " : " down: ") + word);
    EXPECT_EQ(static_cast<int>(word.size()), e.length);
    std::string lower;
    for (char ch : word) lower += static_cast<char>(ch - 'A' + 'a');
    EXPECT_TRUE(words.count(lower)) << "not in the word list";
  }
}

TEST(CrosswordData, GridNumberingGivesTheClueTablesNumbers) {
  std::vector<int> across, down;
  for (const GridEntry& e : grid_entries()) (e.across ? across : down).push_back(e.number);
  EXPECT_EQ(across, across_numbers);
  EXPECT_EQ(down, down_numbers);
}

TEST(CrosswordData, SolutionGridIsTheBoardGridWithLettersAndCaption) {
  const std::string column_79 = "   Press Any Key   ";  // rows 5-23; row 7 stops at column 78
  for (int k = 0; k < board_row_count; ++k) {
    int row = board_first_row + k;
    SCOPED_TRACE("text row " + std::to_string(row));
    std::string_view board = board_rows[k];
    std::string_view solution = solution_rows[k];
    ASSERT_EQ(board.size(), 41u);
    EXPECT_EQ(board[0], ' ');
    EXPECT_EQ(board.substr(2, 6), std::string(6, ' '));
    std::string grid(solution.substr(0, 33));
    if (row % 2 == 0)
      for (int c = 1; c <= grid_columns; ++c) grid[2 * c - 1] = ' ';
    EXPECT_EQ(grid, board.substr(8));
    std::string tail(solution.substr(33));
    std::string expected_tail = row == 7 ? " " : std::string(" ") + column_79[k] + (row == 8 ? " " : "");
    EXPECT_EQ(tail, expected_tail);
  }
  std::string margin;
  for (std::string_view row : board_rows) margin += row[1];
  EXPECT_EQ(margin, "VELMORINE CROSSWORD");
}

TEST(CrosswordData, BoardLinesAreMissingExactlyBetweenBlockedNeighbours) {
  // Between two blocked squares side by side the letter row has a space, between others a vertical line; the
  // same for the line row between two squares one above the other.
  for (int r = 1; r <= grid_rows; ++r)
    for (int c = 1; c <= grid_columns; ++c) {
      SCOPED_TRACE("square (" + std::to_string(r) + "," + std::to_string(c) + ")");
      EXPECT_EQ(is_blocked({r, c}), blocked_in_test({r, c}));
      if (c < grid_columns) {
        char between = board_rows[letter_row({r, c}) - board_first_row][letter_column({r, c})];
        bool both_blocked = blocked_in_test({r, c}) && blocked_in_test({r, c + 1});
        EXPECT_EQ(between == ' ', both_blocked);
      }
      if (r < grid_rows) {
        char between = board_rows[letter_row({r, c}) + 1 - board_first_row][letter_column({r, c}) - 1];
        bool both_blocked = blocked_in_test({r, c}) && blocked_in_test({r + 1, c});
        EXPECT_EQ(between == ' ', both_blocked);
      }
    }
}

TEST(CrosswordData, ClueTablesAfterFilling) {
  ClueState clues;
  fill_clue_tables(clues);
  ASSERT_EQ(clues.across_clues.size(), 27u);
  ASSERT_EQ(clues.down_clues.size(), 28u);
  size_t longest = 0;
  std::vector<int> across, down;
  for (const ClueEntry& e : clues.across_clues) across.push_back(e.number);
  for (const ClueEntry& e : clues.down_clues) down.push_back(e.number);
  EXPECT_EQ(across, across_numbers);
  EXPECT_EQ(down, down_numbers);
  for (const auto* table : {&clues.across_clues, &clues.down_clues})
    for (const ClueEntry& e : *table) {
      SCOPED_TRACE("clue " + std::to_string(e.number) + ": " + e.text);
      EXPECT_GE(e.text.size(), 1u);
      EXPECT_LE(e.text.size(), 29u);
      longest = std::max(longest, e.text.size());
    }
  EXPECT_EQ(longest, 28u);

  // Down 24 is stored as 18 characters ending in a space, and filled with the smiling face after it.
  std::string_view stored = down_clue_texts[15].text;
  EXPECT_EQ(stored.size(), 18u);
  EXPECT_EQ(stored.back(), ' ');
  EXPECT_EQ(stored[16], '?') << "the face winks at a clue that is itself a joke, and a joke is marked as one";
  EXPECT_EQ(clues.down_clues[15].number, 24);
  EXPECT_EQ(clues.down_clues[15].text, std::string(stored) + '\x01');
}

namespace {

// The words of a clue, lower-cased: runs of letters and apostrophes, without quotes round them or a
// possessive "'s". Blanks ("___") and punctuation are not words.
std::vector<std::string> clue_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto finish = [&] {
    while (!word.empty() && word.front() == '\'') word.erase(word.begin());
    while (!word.empty() && word.back() == '\'') word.pop_back();
    if (word.size() > 2 && word.compare(word.size() - 2, 2, "'s") == 0) word.resize(word.size() - 2);
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      finish();
    }
  }
  finish();
  return words;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An answer and its stems: the answer less an ending -S, -ES, -D, -ED or -ING, where two letters or more remain.
std::vector<std::string> answer_forms(const std::string& answer) {
  std::vector<std::string> forms = {lower(answer)};
  for (const std::string ending : {"s", "es", "d", "ed", "ing"}) {
    const std::string& word = forms.front();
    if (word.size() >= ending.size() + 2 && word.compare(word.size() - ending.size(), ending.size(), ending) == 0)
      forms.push_back(word.substr(0, word.size() - ending.size()));
  }
  return forms;
}

// The form of the answer that the clue holds, or "": a form of three letters or more anywhere in the clue, even
// inside a longer word; a two-letter form only as a word by itself ("in" may well stand inside "raining").
std::string held_answer(const std::string& clue, const std::string& answer) {
  const std::string text = lower(clue);
  const std::vector<std::string> words = clue_words(clue);
  for (const std::string& form : answer_forms(answer)) {
    if (form.size() >= 3 && text.find(form) != std::string::npos) return form;
    if (form.size() == 2 && std::find(words.begin(), words.end(), form) != words.end()) return form;
  }
  return "";
}

struct CluedEntry {
  std::string label;  // "35 down"
  std::string answer, clue;
};

// Every entry of the grid with its answer from the solution and its clue from the filled tables.
std::vector<CluedEntry> clued_entries() {
  ClueState clues;
  fill_clue_tables(clues);
  std::vector<CluedEntry> entries;
  for (const GridEntry& e : grid_entries()) {
    const std::vector<ClueEntry>& table = e.across ? clues.across_clues : clues.down_clues;
    auto clue = std::find_if(table.begin(), table.end(), [&](const ClueEntry& c) { return c.number == e.number; });
    if (clue == table.end()) continue;  // the tables' numbers are checked above
    entries.push_back({std::to_string(e.number) + (e.across ? " across" : " down"), answer(e), clue->text});
  }
  return entries;
}

}  // namespace

TEST(CrosswordData, HeldAnswerFindsAnswersAndStemsInClues) {
  struct Case {
    const char* answer;
    const char* clue;
    const char* held;
  };
  const Case cases[] = {
      {"ITS", "Belonging to it", "it"},           // the stem, as a word
      {"SHRINKING", "Shrinks in the wash", "shrink"},
      {"ASH", "Grey stuff in the wash", "ash"},   // inside a longer word
      {"NODS", "Gives a nod", "nod"},
      {"IN", "Raining, say", ""},                 // two letters count only as a word
      {"IN", "Not out, in short", "in"},
      {"EH", "The Canadian's \"right?\"", ""},
      {"HIS", "Not hers", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + ": " + c.clue);
    EXPECT_EQ(held_answer(c.clue, c.answer), c.held);
  }
}

TEST(CrosswordData, NoClueHoldsItsAnswerOrItsStem) {
  std::vector<CluedEntry> entries = clued_entries();
  ASSERT_EQ(entries.size(), 55u);
  for (const CluedEntry& e : entries) {
    SCOPED_TRACE(e.label + " " + e.answer + ": " + e.clue);
    EXPECT_EQ(held_answer(e.clue, e.answer), "");
  }
}

// A clue that uses a word which is also an answer of the grid gives that answer away, or reads as a reference to it.
TEST(CrosswordData, NoClueUsesAnAnswerOfTheGridAsAWord) {
  std::vector<CluedEntry> entries = clued_entries();
  std::set<std::string> answers;
  for (const CluedEntry& e : entries) answers.insert(lower(e.answer));
  for (const CluedEntry& e : entries)
    for (const std::string& word : clue_words(e.clue)) {
      EXPECT_EQ(answers.count(word), 0u) << e.label << " \"" << e.clue << "\" uses the answer " << word;
    }
}

// The short words that any two clues may share; every other word appears in one clue only.
TEST(CrosswordData, NoTwoCluesShareAWordButTheSmallest) {
  const std::set<std::string> shared_freely = {"a", "an", "the", "of", "for", "to", "at", "on", "as", "and", "or"};
  std::map<std::string, std::string> first_use;
  for (const CluedEntry& e : clued_entries())
    for (const std::string& word : clue_words(e.clue)) {
      if (shared_freely.count(word)) continue;
      auto [it, added] = first_use.try_emplace(word, e.label);
      EXPECT_TRUE(added || it->second == e.label) << "\"" << word << "\" in " << it->second << " and " << e.label;
    }
}

namespace {

// How a clue opens: its first word, lower-cased, or "a possessive" when that word is a noun with "'s", since
// "Cat's request" and "Band's booking" open the same way. Quotation marks before the first word are passed over.
std::string clue_opening(const std::string& clue) {
  std::string word;
  for (char c : clue) {
    if (std::isalpha(static_cast<unsigned char>(c)) || (c == '\'' && !word.empty())) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      break;
    }
  }
  const std::set<std::string> contractions = {"it's", "that's", "there's", "here's", "what's", "who's",
                                               "where's", "he's", "she's", "let's"};
  if (word.size() > 2 && word.compare(word.size() - 2, 2, "'s") == 0 && !contractions.count(word))
    return "a possessive";
  return word;
}

// The clue without what stands between quotation marks (a quoted cry may end in its own "?").
std::string outside_quotes(const std::string& clue) {
  std::string text;
  bool quoted = false;
  for (char c : clue) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      text += c;
    }
  }
  return text;
}

// A question mark marks the whole clue as wordplay, so it may stand only at the end, where trailing spaces and
// the smiling face may still follow it.
bool question_mark_inside(const std::string& clue) {
  std::string text = outside_quotes(clue);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\x01')) text.pop_back();
  size_t mark = text.find('?');
  return mark != std::string::npos && mark + 1 != text.size();
}

// A fill-in-the-blank with three words or more round its blank (a parenthesised gloss aside) completes a saying
// or a line, and a saying stands in quotation marks; "Victorian ___" is a phrase and needs none.
bool unquoted_saying(const std::string& clue) {
  if (clue.find("___") == std::string::npos) return false;
  if (clue.size() >= 2 && clue.front() == '"' && clue.back() == '"') return false;
  std::string text;
  int depth = 0;
  for (char c : clue) {
    if (c == '(') ++depth;
    if (depth == 0) text += c;
    if (c == ')' && depth > 0) --depth;
  }
  return clue_words(text).size() >= 3;
}

}  // namespace

TEST(CrosswordData, ClueCheckersCatchTheFaultsTheyNameAndPassFairClues) {
  struct Case {
    const char* clue;
    const char* opening;
    bool question_mark_inside, unquoted_saying;
  };
  const Case cases[] = {
      {"Cat's request for supper", "a possessive", false, false},
      {"Lamb's mom", "a possessive", false, false},
      {"\"Yuck!\"", "yuck", false, false},
      {"Six-string campfire pal", "six", false, false},
      {"It's a snap", "it's", false, false},
      {"A toddler's favourite word?", "a", false, false},
      {"Fish fry to come? \x01", "fish", false, false},
      {"Right? Not quite", "right", true, false},
      {"The Canadian's \"right?\"", "the", false, false},
      {"Every dog has ___ day", "every", false, true},
      {"\"Every dog has ___ day\"", "every", false, false},
      {"Long ___ (once upon a time)", "long", false, false},
      {"Victorian ___", "victorian", false, false},
      {"Cold ___ or heat wave?", "cold", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clue);
    EXPECT_EQ(clue_opening(c.clue), c.opening);
    EXPECT_EQ(question_mark_inside(c.clue), c.question_mark_inside);
    EXPECT_EQ(unquoted_saying(c.clue), c.unquoted_saying);
  }
}

TEST(CrosswordData, NoTwoCluesOpenTheSameWay) {
  std::map<std::string, std::string> first_use;
  for (const CluedEntry& e : clued_entries()) {
    auto [it, added] = first_use.try_emplace(clue_opening(e.clue), e.label);
    EXPECT_TRUE(added) << it->second << " and " << e.label << " both open with " << it->first;
  }
}

TEST(CrosswordData, QuestionMarksEndTheirCluesAndSayingsAreQuoted) {
  for (const CluedEntry& e : clued_entries()) {
    SCOPED_TRACE(e.label + ": " + e.clue);
    EXPECT_FALSE(question_mark_inside(e.clue));
    EXPECT_FALSE(unquoted_saying(e.clue));
  }
}

TEST(CrosswordData, ClueBoxLinesAreThirtySixCharacters) {
  for (const std::string_view* line : {&clue_box_across_caption, &clue_box_down_caption, &clue_box_middle, &clue_box_bottom})
    EXPECT_EQ(line->size(), 36u) << utf8_from_cp437(*line);
  for (const PlacedText& t : panel_instructions) EXPECT_EQ(t.text.size(), t.row == 5 ? 32u : 36u) << t.text;
}

TEST(CrosswordData, ClueNumbersSitInTheirSquaresOnTheRowBaseline) {
  std::vector<GridEntry> entries = grid_entries();
  std::vector<int> numbered;
  for (const ClueNumberPosition& p : clue_number_positions) {
    Square s{};
    for (const GridEntry& e : entries)
      if (e.number == p.number) s = e.first;
    SCOPED_TRACE("number " + std::to_string(p.number));
    ASSERT_NE(s.row, 0) << "no entry starts with this number";
    // Within a few pixels of the letter cell's left edge; numbers 31, 36 and 40 start 3 pixels left of it.
    int cell_left = 8 * (letter_column(s) - 1);
    EXPECT_GE(p.x, cell_left - 3);
    EXPECT_LE(p.x, cell_left + 1);
    EXPECT_EQ(p.baseline, 23 + 32 * (s.row - 1));
    numbered.push_back(p.number);
  }
  EXPECT_EQ(numbered.size(), 46u);
  EXPECT_TRUE(std::is_sorted(numbered.begin(), numbered.end()));
  EXPECT_EQ(std::set<int>(numbered.begin(), numbered.end()).size(), 46u);
}

// The row macros, drawn as the board draws them, must give the same white pixels as each number drawn by itself
// from its own position with its digit glyphs.
TEST(CrosswordData, RowMacrosDrawEachNumberAtItsPosition) {
  DisplayState by_rows = section_display();
  for (const ClueNumberRow& row : clue_number_rows()) {
    plot_point(by_rows, at(row.x, row.baseline));
    draw_macro(by_rows, row.macro);
  }
  DisplayState one_by_one = section_display();
  for (const ClueNumberPosition& p : clue_number_positions) {
    std::string macro = "c15";
    for (char digit : std::to_string(p.number)) macro += digit_glyphs[digit - '0'].macro;
    plot_point(one_by_one, at(p.x, p.baseline));
    draw_macro(one_by_one, macro);
  }
  auto white = [](const DisplayState& d) {
    std::vector<uint8_t> mask(d.pixels.size());
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = d.pixels[i] == 15 ? 15 : 0;
    return mask;
  };
  EXPECT_EQ(by_rows.error_count, 0u);
  EXPECT_EQ(first_difference(white(one_by_one), white(by_rows)), "");
}

TEST(CrosswordData, DigitAdvancesAreWhereTheGlyphsLeaveThePen) {
  for (int digit = 0; digit <= 9; ++digit) {
    DisplayState d = section_display();
    plot_point(d, at(100, 100));
    draw_macro(d, digit_glyphs[digit].macro);
    EXPECT_EQ(d.cursor_x - 100, digit_glyphs[digit].advance) << "digit " << digit;
    EXPECT_EQ(d.cursor_y - 56, 100) << "digit " << digit;
  }
}
