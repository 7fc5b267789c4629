// The crossword section: the board, the side panel and the first clue, then
// the key loop until "0".
#include "crossword/crossword_play.h"

#include <string>
#include <string_view>

#include "crossword/crossword_clues.h"
#include "crossword/crossword_panel.h"
#include "display/keys.h"

namespace {

struct ArrowKey {
  std::string_view key;
  Arrow arrow;
};

constexpr ArrowKey arrow_keys[] = {
    {key_up, Arrow::up},
    {key_down, Arrow::down},
    {key_right, Arrow::right},
    {key_left, Arrow::left},
};
const std::string leave_key = "0";

// The loop's keys besides the letters (Space erases a square).
constexpr OfferedKey puzzle_keys[] = {
    {key_up}, {key_left}, {key_down}, {key_right}, {"+"}, {"-"}, {"]"}, {"?"}, {key_space}, {"0"},
};
const PlacedText leaving_prompt = {10, 10, "Press +"};

constexpr int underline_colour = 15, underline_erase_colour = 0;
constexpr int underline_length = 8;  // the line covers 9 pixels, both ends included

Square square_of(const CrosswordCursor& cursor) { return {(cursor.row - 4) / 2, (cursor.column - 8) / 2}; }

void draw_underline(DisplayState& d, const CrosswordCursor& cursor, int colour) {
  draw_line(d, at(cursor.underline_x, cursor.underline_y),
            at(cursor.underline_x + underline_length, cursor.underline_y), colour);
}

// Looks at `count` squares from `start` on, each `step` from the last; true with `found` set at the first open one.
bool first_open(Square start, Square step, int count, Square& found) {
  Square s = start;
  for (int i = 0; i < count; ++i, s = {s.row + step.row, s.column + step.column}) {
    if (!is_blocked(s)) {
      found = s;
      return true;
    }
  }
  return false;
}

bool is_letter_or_space(const std::string& key) {
  return key == key_space || (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z');
}

}  // namespace

const KeyOffer crossword_puzzle_offer = {"crossword", puzzle_keys, true};

Square nearest_open_square(Square from, Arrow arrow) {
  Square found = from;
  switch (arrow) {
    case Arrow::up:
      if (!first_open({from.row - 1, from.column}, {-1, 0}, from.row - 1, found))
        first_open({grid_rows, from.column}, {-1, 0}, grid_rows, found);
      break;
    case Arrow::down:
      if (!first_open({from.row + 1, from.column}, {1, 0}, grid_rows - from.row, found))
        first_open({1, from.column}, {1, 0}, grid_rows, found);
      break;
    case Arrow::right:
      if (!first_open({from.row, from.column + 1}, {0, 1}, grid_columns - from.column, found))
        first_open({from.row, 1}, {0, 1}, grid_columns, found);
      break;
    case Arrow::left:
      if (!first_open({from.row, from.column - 1}, {0, -1}, from.column - 1, found))
        first_open({from.row, grid_columns}, {0, -1}, grid_columns, found);
      break;
  }
  return found;
}

void move_cursor(DisplayState& d, CrosswordCursor& cursor, Arrow arrow) {
  draw_underline(d, cursor, underline_erase_colour);
  Square to = nearest_open_square(square_of(cursor), arrow);
  cursor.row = letter_row(to);
  cursor.column = letter_column(to);
  move_text_cursor(d, cursor.row, cursor.column);
  if (arrow == Arrow::up || arrow == Arrow::down) {
    cursor.underline_y = underline_y_of(cursor.row);
  } else {
    cursor.underline_x = underline_x_of(cursor.column);
  }
  draw_underline(d, cursor, underline_colour);
}

void run_crossword(DisplayState& d) {
  ClueState clues;
  draw_crossword_board(d, clues);

  clues.direction = Direction::across;
  draw_side_panel(d);
  clues.across_index = 1;
  clues.down_index = 0;
  show_clue(d, clues);
  clues.down_not_yet_shown = true;

  CrosswordCursor cursor;
  draw_underline(d, cursor, underline_colour);
  move_text_cursor(d, cursor.row, cursor.column);

  // Every step that prints elsewhere puts the text cursor back on the square, where the next pass reads it.
  bool leave_requested = false;
  while (!leave_requested) {
    cursor.column = text_cursor_column(d);
    cursor.row = text_cursor_row(d);
    offer_keys(d, crossword_puzzle_offer);
    const std::string key = upper_case(poll_key(d));

    const ArrowKey* arrow = nullptr;
    for (const ArrowKey& a : arrow_keys)
      if (key == a.key) arrow = &a;

    if (key == "/" || key == "?") {
      show_solution(d, clues);
      move_text_cursor(d, cursor.row, cursor.column);
    } else if (key == "+") {
      next_clue(d, clues);
      move_text_cursor(d, cursor.row, cursor.column);
    } else if (key == "-") {
      previous_clue(d, clues);
      move_text_cursor(d, cursor.row, cursor.column);
    } else if (key == "}" || key == "]") {
      toggle_direction(d, clues);
      move_text_cursor(d, cursor.row, cursor.column);
    } else if (arrow != nullptr) {
      move_cursor(d, cursor, arrow->arrow);
    } else if (key == leave_key) {
      leave_requested = true;
    } else if (is_letter_or_space(key)) {
      move_text_cursor(d, cursor.row, cursor.column);
      print_text(d, key);
      move_text_cursor(d, cursor.row, cursor.column);
    }
  }

  clear(d);
  print_at(d, leaving_prompt);
  release_clue_tables(clues);
}
