// The crossword's side panel (instructions, clue box, appeal box) and the
// solution view that replaces it until a key is pressed.
#pragma once

#include <array>
#include <string>

#include "crossword/crossword_board.h"
#include "crossword/crossword_clues.h"
#include "display/display.h"
#include "display/page_layout.h"

constexpr int panel_column = 45;

extern const std::array<PlacedText, 7> panel_instructions;
extern const std::array<PlacedText, 6> panel_appeal;

// Text rows 5-23 at column 45, with the answers in the letter cells and the caption down column 79.
extern const std::array<std::string_view, board_row_count> solution_rows;
extern const std::array<FillPoint, 12> solution_regions;

void draw_side_panel(DisplayState& d);
void show_solution(DisplayState& d, ClueState& clues, const DeclaredCursor& cursor);
