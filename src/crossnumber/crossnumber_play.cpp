// The crossnumber section: the board, the support panel, the underline cursor over the hidden cells, and the
// key loop in which the reader types digits, blanks them, looks at the solution and leaves with Q.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "crossnumber/crossnumber.h"
#include "crossnumber/crossnumber_board.h"
#include "display/font.h"
#include "display/keys.h"
#include "display/page_layout.h"

namespace {

// The cursor: the text row and column of the current hidden cell (always whole numbers), and the left end of
// its underline in the content area's pixels.
struct CrossnumberCursor {
  float row, column;
  int16_t underline_x, underline_y;
};

// The underline lies below the cell's left edge, on the third pixel row of the border line under the cell.
constexpr int underline_depth = 2;
constexpr int16_t underline_x_of(int column) {
  return static_cast<int16_t>(underline_left(column) - content_area.left);
}
constexpr int16_t underline_y_of(int row) {
  return static_cast<int16_t>(underline_y(row, underline_depth) - content_area.top);
}

// Where every visit starts: grid cell (1,2), the first hidden cell.
constexpr CrossnumberCursor first_cell = {8, 11, underline_x_of(11), underline_y_of(8)};

constexpr int underline_colour = 14, underline_erase_colour = 0;

constexpr std::string_view quit_key = "Q";

// The loop's keys, and the key that ends the solution's wait.
constexpr OfferedKey board_keys[] = {
    {key_up}, {key_left}, {key_down}, {key_right}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"},
    {key_space}, {"?"}, {quit_key},
};
constexpr OfferedKey solution_keys[] = {{key_space}};
constexpr KeyOffer solution_offer = {"crossnumber-solution", solution_keys};

constexpr int loop_colour = 14, digit_colour = 10, shade_colour = 15;
constexpr std::string_view shade = "░"_cp437;

// The side panel: a block of "▓" from column 38 to 78 with the support appeal over it.
constexpr int panel_top = 5, panel_bottom = 18, panel_column = 38;
constexpr const char* panel_blanks = "                                         ";  // 41 columns
constexpr std::string_view panel_block = "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓"_cp437;  // 41 columns
constexpr int panel_block_colour = 11, appeal_colour = 14;

const PlacedText appeal_lines[] = {
    {7, 54, " PLEASE "},
    {8, 55, " HELP "},
    {9, 56, " US "},
    {10, 55, " STAY "},
    {11, 56, " IN "},
    {12, 55, " Zeve "},
    {13, 52, " PUBLISHING "},
    {15, 52, " Support Us "},
    {16, 46, " With A Small Donation "},
};

// The solution view over the panel's place.
constexpr int solution_colour = 11, solution_prompt_colour = 14;
const PlacedText solution_heading[] = {
    {5, 44, crossnumber_title},
    {6, 46, "Solution"},
};
constexpr int solution_row = 7;  // the eleven solution lines, then the totals line and the prompt
const char* const solution_prompt = "Press Spacebar";

// Leaving.
const PlacedText leaving_prompt = {10, 10, "Press +"};

int text_row_of(const CrossnumberCursor& c) { return static_cast<int>(std::lround(c.row)); }
int text_column_of(const CrossnumberCursor& c) { return static_cast<int>(std::lround(c.column)); }

void return_to_cell(DisplayState& d, const CrossnumberCursor& c) {
  move_text_cursor(d, text_row_of(c), text_column_of(c));
}

void draw_underline(DisplayState& d, const CrossnumberCursor& c, int colour) {
  draw_line(d, at(c.underline_x, c.underline_y), at(c.underline_x + underline_length, c.underline_y), colour);
}

void show_cursor(DisplayState& d, CrossnumberCursor& c) {
  return_to_cell(d, c);
  c.underline_x = underline_x_of(text_column_of(c));
  c.underline_y = underline_y_of(text_row_of(c));
  draw_underline(d, c, underline_colour);
}

// The movement rules; the first case that matches applies.
void move_right(CrossnumberCursor& c) {
  float row = c.row, column = c.column;
  if (column == 7 || column == 11 || column == 15) {
    c.column = column + 8;
  } else if (column == 23) {
    c.row = row + 2;
    c.column = 19;
  } else if (column == 19 && (row == 8 || row == 12)) {
    c.row = row + 2;
    c.column = 23;
  } else if (column == 19 && row == 16) {
    c.row = 8;
    c.column = 11;
  }
}

void move_left(CrossnumberCursor& c) {
  float row = c.row, column = c.column;
  if (column == 23 || column == 19 || column == 15) {
    c.column = column - 8;
  } else if (column == 11 && (row == 8 || row == 12)) {
    c.row = row + 2;
    c.column = 7;
  } else if (column == 7 && (row == 10 || row == 14)) {
    c.row = row + 2;
    c.column = 11;
  } else if (column == 11 && row == 16) {
    c.row = 8;
    c.column = 19;
  }
}

void move_up(CrossnumberCursor& c) {
  float row = c.row;
  if (row == 12 || row == 14 || row == 16) {
    c.row = row - 4;
  } else if (row == 8) {
    c.row = 16;
  } else if (row == 10) {
    c.row = 14;
  }
}

void move_down(CrossnumberCursor& c) {
  float row = c.row;
  if (row == 8 || row == 10 || row == 12) {
    c.row = row + 4;
  } else if (row == 14) {
    c.row = 10;
  } else if (row == 16) {
    c.row = 8;
  }
}

// The board's 5 x 5 squares: grid row 1 on text row 8, grid column 1 on text column 7, two rows and four columns
// apart; the hidden cells, which take the reader's digits, are those whose grid row and column add up to an odd
// number, and the others show their given digits.
constexpr int grid_size = 5;
constexpr int square_text_row(int grid_row) { return 8 + 2 * (grid_row - 1); }
constexpr int square_text_column(int grid_column) { return 7 + 4 * (grid_column - 1); }

int square_index_at(const CrossnumberCursor& c) {
  return (text_row_of(c) - 8) / 2 * grid_size + (text_column_of(c) - 7) / 4;
}

ScreenArea square_area_at(int row, int column) { return grid_square_area(row - 1, column - 2, row + 1, column + 2); }

const std::array<DeclaredSquare, grid_size * grid_size>& board_squares() {
  static const std::array<DeclaredSquare, grid_size * grid_size> squares = [] {
    std::array<DeclaredSquare, grid_size * grid_size> table{};
    for (int grid_row = 1; grid_row <= grid_size; ++grid_row)
      for (int grid_column = 1; grid_column <= grid_size; ++grid_column) {
        const int row = square_text_row(grid_row), column = square_text_column(grid_column);
        const bool hidden = (grid_row + grid_column) % 2 == 1;
        DeclaredSquare& s = table[static_cast<size_t>((grid_row - 1) * grid_size + grid_column - 1)];
        s = {grid_row, grid_column, square_area_at(row, column), hidden ? SquareKind::open : SquareKind::given};
        if (!hidden) continue;
        const CrossnumberCursor from = {static_cast<float>(row), static_cast<float>(column), 0, 0};
        auto after = [&from](void (*rule)(CrossnumberCursor&)) {
          CrossnumberCursor c = from;
          rule(c);
          return square_index_at(c);
        };
        s.up = after(move_up), s.down = after(move_down), s.left = after(move_left), s.right = after(move_right);
      }
    return table;
  }();
  return squares;
}

const KeyOffer& board_offer() {
  static const KeyOffer offer = {"crossnumber", board_keys, false, board_squares()};
  return offer;
}

DeclaredCursor declared_cursor_of(const CrossnumberCursor& c) {
  const DeclaredSquare& s = board_squares()[static_cast<size_t>(square_index_at(c))];
  return {s.grid_row, s.grid_column, s.area,
          underline_mark(c.underline_x + content_area.left, c.underline_y + content_area.top)};
}

void move_cursor(DisplayState& d, CrossnumberCursor& c, void (*rule)(CrossnumberCursor&)) {
  draw_underline(d, c, underline_erase_colour);
  rule(c);
  show_cursor(d, c);
}

void blank_panel(DisplayState& d) {
  for (int row = panel_bottom; row >= panel_top; --row) {
    move_text_cursor(d, row, panel_column);
    print_text(d, panel_blanks);
  }
}

void draw_support_panel(DisplayState& d) {
  set_text_colour(d, panel_block_colour);
  for (int row = panel_top; row <= panel_bottom; ++row) {
    move_text_cursor(d, row, panel_column);
    print_text(d, panel_block);
  }
  set_text_colour(d, appeal_colour);
  for (const PlacedText& line : appeal_lines) print_at(d, line);
}

void show_crossnumber_solution(DisplayState& d, const DeclaredCursor& cursor) {
  blank_panel(d);
  set_text_colour(d, solution_colour);
  for (const PlacedText& line : solution_heading) print_at(d, line, AfterText::line_end);
  for (int i = 0; i < 11; ++i) {
    move_text_cursor(d, solution_row + i, panel_column);
    print_line(d, solution_lines[i]);
  }
  move_text_cursor(d, solution_row + 11, panel_column);
  print_text(d, solution_totals_line);
  set_text_colour(d, solution_prompt_colour);
  print_text(d, solution_prompt);

  // The cursor's underline stays on the board beside the solution.
  offer_keys(d, solution_offer);
  declare_cursor(d, cursor);
  while (poll_key(d) != key_space) {
  }

  blank_panel(d);
  draw_support_panel(d);
}

}  // namespace

void run_crossnumber(DisplayState& d) {
  draw_crossnumber_board(d);
  draw_support_panel(d);
  CrossnumberCursor c = first_cell;
  draw_underline(d, c, underline_colour);
  return_to_cell(d, c);

  for (;;) {
    set_text_colour(d, loop_colour);
    offer_keys(d, board_offer());
    declare_cursor(d, declared_cursor_of(c));
    const std::string k = upper_case(poll_key(d));
    if (k >= "1" && k <= "9") {
      set_text_colour(d, digit_colour);
      print_text(d, k);
      return_to_cell(d, c);
    } else if (k == key_space) {
      set_text_colour(d, shade_colour);
      print_text(d, shade);
      return_to_cell(d, c);
    } else if (k == "/" || k == "?") {
      show_crossnumber_solution(d, declared_cursor_of(c));
      return_to_cell(d, c);
      set_text_colour(d, loop_colour);
    } else if (k == quit_key) {
      break;
    } else if (k == key_right) {
      move_cursor(d, c, move_right);
    } else if (k == key_left) {
      move_cursor(d, c, move_left);
    } else if (k == key_up) {
      move_cursor(d, c, move_up);
    } else if (k == key_down) {
      move_cursor(d, c, move_down);
    }
  }

  clear(d);
  print_at(d, leaving_prompt);
  set_text_colour(d, loop_colour);
}
