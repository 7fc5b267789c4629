// The crossnumber's static page: title, the 5 x 5 board with its givens, hidden cells and totals, the
// instructions, the publisher's notice, and the help line that covers the footer's key hints while the
// puzzle runs.
#include "crossnumber/crossnumber_board.h"

#include "display/font.h"
#include "display/page_layout.h"

namespace {

constexpr std::string_view top_border = "╔═══╦═══╦═══╦═══╦═══╗"_cp437;
constexpr std::string_view separator = "╠═══╬═══╬═══╬═══╬═══╣"_cp437;
constexpr std::string_view bottom_border = "╚═══╩═══╩═══╩═══╩═══╝"_cp437;

}  // namespace

const std::string_view board_lines[11] = {
    top_border,
    "║ 7 ║ ░ ║ 9 ║ ░ ║ 4 ║ = 29"_cp437,
    separator,
    "║ ░ ║ 6 ║ ░ ║ 2 ║ ░ ║ = 24"_cp437,
    separator,
    "║ 4 ║ ░ ║ 3 ║ ░ ║ 1 ║ = 24"_cp437,
    separator,
    "║ ░ ║ 1 ║ ░ ║ 4 ║ ░ ║ = 20"_cp437,
    separator,
    "║ 6 ║ ░ ║ 5 ║ ░ ║ 3 ║ = 30"_cp437,
    bottom_border,
};

const std::string_view solution_lines[11] = {
    top_border,
    "║ 7 ║ 3 ║ 9 ║ 6 ║ 4 ║ = 29"_cp437,
    separator,
    "║ 1 ║ 6 ║ 8 ║ 2 ║ 7 ║ = 24"_cp437,
    separator,
    "║ 4 ║ 9 ║ 3 ║ 7 ║ 1 ║ = 24"_cp437,
    separator,
    "║ 5 ║ 1 ║ 2 ║ 4 ║ 8 ║ = 20"_cp437,
    separator,
    "║ 6 ║ 7 ║ 5 ║ 9 ║ 3 ║ = 30"_cp437,
    bottom_border,
};

const std::string_view crossnumber_instructions[2] = {
    "Hidden numbers ░ are 1 to 9 inclusive (no Zeros). Each number appears ONCE"_cp437,
    "in its respective row and column. Totals are on the right and underneath."_cp437,
};

namespace {

constexpr int page_colour = 15;

// Printed with a line end, in this order.
const PlacedText heading_lines[] = {
    {5, 11, crossnumber_title},
    {6, 12, crossnumber_subtitle},
};
// The eleven board lines from crossnumber_board_row, then the totals line.
const PlacedText instruction_lines[] = {
    {20, 2, crossnumber_instructions[0]},
    {21, 2, crossnumber_instructions[1]},
};
// Printed without a line end.
const PlacedText notice_line = {22, 24, publisher_notice};

// The help line on the footer's second row, inside a text window of that row alone.
constexpr int help_row = 29;
constexpr int help_colour = 2;
constexpr const char* help_blanks =
    "                                                                               ";  // columns 1-79
const PlacedText help_pieces[] = {
    {help_row, 2, " ←↑↓→ To Move Cursor"_cp437},
    {help_row, 25, "Spacebar To Blank"_cp437},
    {help_row, 45, "Q To Quit"_cp437},
    {help_row, 57, "/ Or ?  To See Solution"_cp437},
};

}  // namespace

void draw_crossnumber_board(DisplayState& d) {
  clear(d);
  set_text_colour(d, page_colour);

  for (const PlacedText& line : heading_lines) print_at(d, line, AfterText::line_end);
  for (int i = 0; i < 11; ++i) {
    move_text_cursor(d, crossnumber_board_row + i, crossnumber_board_column);
    print_line(d, board_lines[i]);
  }
  move_text_cursor(d, crossnumber_board_row + 11, crossnumber_board_column);
  print_line(d, board_totals_line);
  for (const PlacedText& line : instruction_lines) print_at(d, line, AfterText::line_end);
  print_at(d, notice_line);

  set_text_window(d, help_row, help_row);
  set_text_colour(d, help_colour);
  move_text_cursor(d, help_row, 1);
  print_text(d, help_blanks);
  for (const PlacedText& piece : help_pieces) print_at(d, piece);
  reset_text_window(d);
}
