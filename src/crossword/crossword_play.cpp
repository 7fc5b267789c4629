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
// The offer of the loop's wait, with the grid's squares and the clue numbers.
const KeyOffer& puzzle_offer() {
  static const KeyOffer offer = {"crossword", puzzle_keys, true, crossword_squares(), clue_number_texts()};
  return offer;
}
const PlacedText leaving_prompt = {10, 10, "Press +"};

constexpr int underline_colour = 15, underline_erase_colour = 0;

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

const std::array<DeclaredSquare, grid_rows * grid_columns>& crossword_squares() {
  static const std::array<DeclaredSquare, grid_rows * grid_columns> squares = [] {
    std::array<DeclaredSquare, grid_rows * grid_columns> table{};
    for (int row = 1; row <= grid_rows; ++row)
      for (int column = 1; column <= grid_columns; ++column) {
        const Square s = {row, column};
        DeclaredSquare& declared = table[static_cast<size_t>(square_index(s))];
        declared = {row, column, square_area(s), is_blocked(s) ? SquareKind::blocked : SquareKind::open};
        if (is_blocked(s)) continue;
        declared.up = square_index(nearest_open_square(s, Arrow::up));
        declared.down = square_index(nearest_open_square(s, Arrow::down));
        declared.left = square_index(nearest_open_square(s, Arrow::left));
        declared.right = square_index(nearest_open_square(s, Arrow::right));
      }
    return table;
  }();
  return squares;
}

DeclaredCursor declared_cursor_of(const CrosswordCursor& cursor) {
  const Square s = square_of(cursor);
  return {s.row, s.column, square_area(s),
          underline_mark(cursor.underline_x + content_area.left, cursor.underline_y + content_area.top)};
}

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
    offer_keys(d, puzzle_offer());
    declare_cursor(d, declared_cursor_of(cursor));
    const std::string key = upper_case(poll_key(d));

    const ArrowKey* arrow = nullptr;
    for (const ArrowKey& a : arrow_keys)
      if (key == a.key) arrow = &a;

    if (key == "/" || key == "?") {
      show_solution(d, clues, declared_cursor_of(cursor));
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
