// The crossword puzzle: section 3.
#pragma once

#include "display/display.h"

// Draws the board, the side panel and the first clue and runs the puzzle's key loop until "0".
void run_crossword(DisplayState& d);

// What the puzzle's key loop offers at its waits: while it is the offer, the grid is on the screen as the reader
// has filled it.
extern const KeyOffer crossword_puzzle_offer;
