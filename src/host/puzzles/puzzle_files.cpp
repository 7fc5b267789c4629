/*
 * Encodes the puzzles and a reader's entries as ipuz JSON and as the Across Lite binary, each
 * returned as a complete file in a string. The JSON writers share a common head and a grid helper
 * that is handed one function per cell, so the puzzle, solution and saved grids differ only in
 * that function. The binary writer first gathers both grids and the list of texts, then lays them
 * after a fixed header, and fills in the checksums last because they cover the rest. Nothing here
 * can report an error; the puzzle data and entries are taken to have their full size.
 */
#include "host/puzzles/puzzle_files.h"

#include <algorithm>

#include "display/font.h"
#include "host/common/quoting.h"

namespace {

// A digit as a JSON string, built by appending: GCC 12's optimiser takes a quote added in front of a temporary
// for an overlapping copy and warns.
std::string json_digit(int digit) {
  std::string text(1, '"');
  text += std::to_string(digit);
  text += '"';
  return text;
}

// A grid of JSON values, a row to a line.
template <typename Cell>
std::string json_grid(int rows, int columns, Cell cell) {
  std::string out = "[\n";
  for (int r = 0; r < rows; ++r) {
    out += "    [";
    // `cell` must return finished JSON, quotes included. The comma goes before every cell but the
    // first, and after every row but the last, since JSON allows none at the end of a list.
    for (int c = 0; c < columns; ++c) out += (c ? ", " : "") + cell(r, c);
    out += r + 1 < rows ? "],\n" : "]\n";
  }
  return out + "  ]";
}

// The fields that every ipuz file of the issue starts with.
std::string ipuz_head(std::string_view title, int width, int height) {
  // The head declares "#" for a block and 0 for an open square without a number, and the puzzle
  // grids must use those same values. It ends in a comma, so the caller has to go on with another
  // field.
  return "{\n  \"version\": \"http://ipuz.org/v2\",\n  \"kind\": [\"http://ipuz.org/crossword#1\"],\n"
         "  \"title\": " + json_string(title) + ",\n  \"publisher\": " + json_string(magazine_name) +
         ",\n  \"date\": \"02/06/1995\",\n  \"origin\": " + json_string(magazine_name) +
         ",\n  \"block\": \"#\",\n  \"empty\": 0,\n  \"dimensions\": {\"width\": " + std::to_string(width) +
         ", \"height\": " + std::to_string(height) + "},\n";
}

std::string json_clue_list(const std::vector<CrosswordEntry>& entries) {
  std::string out = "[\n";
  for (size_t i = 0; i < entries.size(); ++i)
    out += "      [" + std::to_string(entries[i].number) + ", " + json_string(entries[i].clue_utf8) + "]" +
           (i + 1 < entries.size() ? ",\n" : "\n");
  return out + "    ]";
}

// The view covers the parameter itself and is good only during this call. Going through
// json_string escapes a character that JSON could not hold as it is.
std::string letter(char c) { return json_string(std::string_view(&c, 1)); }

// Stores the low byte first, as the binary format wants whatever the machine's own order: 0x0102
// becomes 02 01. The string must already reach past `at` + 1.
void put_short(std::string& out, size_t at, uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

std::string crossword_ipuz(const PuzzleEntries& entries) {
  const CrosswordPuzzle& p = crossword_puzzle();
  auto blocked = [&](int r, int c) { return p.blocks[r][c] == '#'; };
  std::string out = ipuz_head(crossword_title, crossword_columns, crossword_rows);
  out += "  \"puzzle\": " + json_grid(crossword_rows, crossword_columns, [&](int r, int c) {
    // A square without a number holds 0 in the puzzle data, which is the very value that the head
    // declares as empty.
    return blocked(r, c) ? std::string("\"#\"") : std::to_string(p.numbers[r][c]);
  });
  out += ",\n  \"solution\": " + json_grid(crossword_rows, crossword_columns, [&](int r, int c) {
    return blocked(r, c) ? std::string("\"#\"") : letter(p.solution[r][c]);
  });
  out += ",\n  \"saved\": " + json_grid(crossword_rows, crossword_columns, [&](int r, int c) {
    // A blank square is saved as an empty string, not as a space, so that it does not read as an
    // answer.
    char e = entries.letters[r][c];
    return blocked(r, c) ? std::string("\"#\"") : e == ' ' ? std::string("\"\"") : letter(e);
  });
  out += ",\n  \"clues\": {\n    \"Across\": " + json_clue_list(p.across) + ",\n    \"Down\": " +
         json_clue_list(p.down) + "\n  }\n}\n";
  return out;
}

std::string crossnumber_ipuz(const PuzzleEntries& entries) {
  const CrossnumberPuzzle& p = crossnumber_puzzle();
  std::string out = ipuz_head(p.title + " " + p.subtitle, crossnumber_size, crossnumber_size);
  out += "  \"copyright\": " + json_string(p.notice) + ",\n  \"charset\": \"0123456789\",\n";
  out += "  \"intro\": " + json_string(p.instructions[0] + " " + p.instructions[1]) + ",\n";
  // The ordinary numbering of an open 5 x 5 grid: 1-5 along the top row, 6-9 down the first column.
  auto number = [](int r, int c) { return r == 0 ? c + 1 : c == 0 ? r + 5 : 0; };
  out += "  \"puzzle\": " + json_grid(crossnumber_size, crossnumber_size, [&](int r, int c) {
    // A hidden cell is a bare number, 0 when it has none. A given becomes an object that shows its
    // digit and a highlight, so it stands apart from the cells to be filled in.
    if (!p.given[r][c]) return std::to_string(number(r, c));
    return "{\"cell\": " + std::to_string(number(r, c)) + ", \"value\": \"" + std::to_string(p.solution[r][c]) +
           "\", \"style\": {\"highlight\": true}}";
  });
  out += ",\n  \"solution\": " + json_grid(crossnumber_size, crossnumber_size, [&](int r, int c) {
    return json_digit(p.solution[r][c]);
  });
  out += ",\n  \"saved\": " + json_grid(crossnumber_size, crossnumber_size, [&](int r, int c) {
    // Givens carry their digits in the entries as well, so they appear in the saved grid like
    // answers; only a blank hidden cell is 0.
    int digit = entries.digits[r][c];
    return digit == 0 ? std::string("\"\"") : json_digit(digit);
  });
  // Each total is written as the clue of the entry that starts its row or column. Rows take the
  // numbers down the first column, 1, 6, 7, 8 and 9, and columns take 1 to 5 along the top.
  auto totals = [&](const std::array<int, crossnumber_size>& sums, bool across) {
    std::string list = "[\n";
    for (int i = 0; i < crossnumber_size; ++i)
      list += "      [" + std::to_string(across ? number(i, 0) : number(0, i)) + ", \"" +
              (across ? "Row " : "Column ") + std::to_string(i + 1) + " adds up to " + std::to_string(sums[i]) +
              "\"]" + (i + 1 < crossnumber_size ? ",\n" : "\n");
    return list + "    ]";
  };
  out += ",\n  \"clues\": {\n    \"Across\": " + totals(p.row_totals, true) + ",\n    \"Down\": " +
         totals(p.column_totals, false) + "\n  }\n}\n";
  return out;
}

uint16_t puz_checksum(std::string_view bytes, uint16_t sum) {
  for (char c : bytes) {
    // Rotates the 16 bits right by one, the lowest bit coming round to the top, before the byte is
    // added. From a sum of 1, the byte 'A' gives 0x8000 + 0x41 = 0x8041. The order of the bytes
    // therefore matters.
    sum = static_cast<uint16_t>((sum >> 1) | ((sum & 1) << 15));
    // The cast to unsigned keeps Latin-1 bytes above 0x7F from being added as negative numbers;
    // the sum wraps at 65536.
    sum = static_cast<uint16_t>(sum + static_cast<unsigned char>(c));
  }
  return sum;
}

std::string latin1_from_cp437(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    uint32_t u = cp437_to_unicode[b];
    // Both faces are caught before the range test, which would turn them into "?" with the other
    // control codes. Latin-1 is the first 256 code points of Unicode, so a small enough code point
    // is its own byte: 0x82, an e with an acute accent, becomes 0xE9.
    if (b == 1 || b == 2) out += ":-)";
    else if (b >= 0x20 && u < 0x100) out += static_cast<char>(u);
    else out += '?';
  }
  return out;
}

namespace {

// The texts after the grids, in the file's order: title, author, copyright, the clues by number (across before
// down at the same number), notes; and whether a text's checksum takes in its closing NUL (the clues' does not,
// and an empty text counts for nothing).
struct PuzText {
  std::string text;
  bool sum_with_nul;
};

std::vector<PuzText> puz_texts() {
  const CrosswordPuzzle& p = crossword_puzzle();
  std::vector<const CrosswordEntry*> clues;
  // Across goes in first, and the stable sort keeps it ahead of down at the same number. The file
  // stores clue texts without numbers, so their order alone ties them to the grid. The pointers
  // lead into the shared puzzle, which outlives this call.
  for (const CrosswordEntry& e : p.across) clues.push_back(&e);
  for (const CrosswordEntry& e : p.down) clues.push_back(&e);
  std::stable_sort(clues.begin(), clues.end(),
                   [](const CrosswordEntry* a, const CrosswordEntry* b) { return a->number < b->number; });
  // The title, the name and the notice are plain ASCII.
  std::vector<PuzText> texts = {{std::string(crossword_title), true},
                                {std::string(magazine_name), true},
                                {crossnumber_puzzle().notice, true}};
  for (const CrosswordEntry* e : clues) texts.push_back({latin1_from_cp437(e->clue_cp437), false});
  texts.push_back({std::string(magazine_name) + ", " + std::string(magazine_date), true});
  return texts;
}

uint16_t texts_checksum(const std::vector<PuzText>& texts, uint16_t sum) {
  // The sum is carried from one text to the next, so the texts must come in the order in which the
  // file holds them.
  for (const PuzText& t : texts)
    if (!t.text.empty()) sum = puz_checksum(t.sum_with_nul ? t.text + '\0' : t.text, sum);
  return sum;
}

}  // namespace

std::string crossword_puz(const PuzzleEntries& entries) {
  const CrosswordPuzzle& p = crossword_puzzle();
  std::string solution, state;
  for (int r = 0; r < crossword_rows; ++r)
    for (int c = 0; c < crossword_columns; ++c) {
      bool blocked = p.blocks[r][c] == '#';
      // In this format a block is '.', not the '#' of the puzzle data, and an open square the
      // reader left blank is '-'.
      solution += blocked ? '.' : p.solution[r][c];
      state += blocked ? '.' : entries.letters[r][c] == ' ' ? '-' : entries.letters[r][c];
    }
  std::vector<PuzText> texts = puz_texts();

  // The fixed header is 52 bytes, and the fields not set below stay zero.
  std::string out(0x34, '\0');
  // The length is given so that the closing NUL is copied too; built from the literal alone, the
  // string would stop before it.
  out.replace(0x02, 12, std::string("ACROSS&DOWN\0", 12));
  out.replace(0x18, 4, std::string("1.3\0", 4));
  out[0x2C] = static_cast<char>(crossword_columns);
  out[0x2D] = static_cast<char>(crossword_rows);
  put_short(out, 0x2E, static_cast<uint16_t>(texts.size() - 4));
  put_short(out, 0x30, 1);
  out += solution + state;
  for (const PuzText& t : texts) out += t.text + '\0';

  // The board's sum starts the file's, which runs on through the grids and the texts.
  uint16_t cib = puz_checksum(std::string_view(out).substr(0x2C, 8), 0);
  // The header bytes from 0x2C to 0x33 had to be final before the board's sum was taken. The two
  // sums stored here lie outside that range and do not disturb it. Read from the inside out, the
  // chain is board, solution, state, texts.
  put_short(out, 0x00, texts_checksum(texts, puz_checksum(state, puz_checksum(solution, cib))));
  put_short(out, 0x0E, cib);
  // Unlike the file's sum, each of these starts from its own beginning and is not chained to the
  // one before.
  const uint16_t sums[4] = {cib, puz_checksum(solution, 0), puz_checksum(state, 0), texts_checksum(texts, 0)};
  const char mask[] = "ICHEATED";
  for (int i = 0; i < 4; ++i) {
    // The low bytes of the four sums go to 0x10 to 0x13 under the first half of the mask, the high
    // bytes to 0x14 to 0x17 under the second. A first sum of 0x1234 is stored as 0x49 ^ 0x34 =
    // 0x7D and 0x41 ^ 0x12 = 0x53.
    out[0x10 + i] = static_cast<char>(mask[i] ^ (sums[i] & 0xFF));
    out[0x14 + i] = static_cast<char>(mask[i + 4] ^ (sums[i] >> 8));
  }
  return out;
}
