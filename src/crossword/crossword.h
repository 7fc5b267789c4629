// The crossword puzzle: section 3.
#pragma once

#include "display/display.h"

// Draws the board, the side panel and the first clue and runs the puzzle's key loop until "0".
void run_crossword(DisplayState& d);
