// The crossnumber's static page: its fixed lines (the board with the givens and the hidden cells, the solution in
// the same layout, the texts around them) and the drawing of the page.
#pragma once

#include "display/display.h"

// The board's lines as printed on text rows 7 to 17 from column 5 (UTF-8; printed through cp437()).
extern const char* const board_lines[11];
// The column totals under the board, row 18.
extern const char* const board_totals_line;

// The solution panel's lines for text rows 7 to 17 (the border lines are the board's) and its totals line.
extern const char* const solution_lines[11];
extern const char* const solution_totals_line;

// The title above the board, also the solution panel's heading.
extern const char* const crossnumber_title;
// The publisher's notice under the instructions, row 22 from column 24.
extern const char* const publisher_notice;

// Clears the content area and draws the title, the board with its totals, the instructions, the publisher's
// notice and the help line over the footer's second row. Leaves the text colour 2 and the whole screen as the
// text window.
void draw_crossnumber_board(DisplayState& d);
