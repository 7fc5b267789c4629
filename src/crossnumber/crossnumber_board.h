// The crossnumber's static page: its fixed lines (the board with the givens and the hidden cells, the solution in
// the same layout, the texts around them) and the drawing of the page.
#pragma once

#include <string_view>

#include "display/display.h"

// The board's lines as printed on text rows 7 to 17 from column 5, in code page 437.
extern const std::string_view board_lines[11];
// The column totals under the board, row 18.
inline constexpr std::string_view board_totals_line = " 23  26  27  28  23";

// The solution panel's lines for text rows 7 to 17 (the border lines are the board's) and its totals line.
extern const std::string_view solution_lines[11];
inline constexpr std::string_view solution_totals_line = " 23  26  27  28  23  ";

// Where the board's first line is printed.
constexpr int crossnumber_board_row = 7, crossnumber_board_column = 5;

// The title above the board, also the solution panel's heading, and the subtitle under it.
inline constexpr std::string_view crossnumber_title = "VexumTEASER";
inline constexpr std::string_view crossnumber_subtitle = "PUZZLE #7";
// The two instruction lines under the board, rows 20 and 21 from column 2, in code page 437.
extern const std::string_view crossnumber_instructions[2];
// The publisher's notice under the instructions, row 22 from column 24.
inline constexpr std::string_view publisher_notice = "Copyright 1995 by Zeve Publishing";

// Clears the content area and draws the title, the board with its totals, the instructions, the publisher's
// notice and the help line over the footer's second row. Leaves the text colour 2 and the whole screen as the
// text window.
void draw_crossnumber_board(DisplayState& d);
