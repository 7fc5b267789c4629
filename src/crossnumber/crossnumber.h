// The crossnumber puzzle: section 2.
#pragma once

#include "display/display.h"

// Draws the board and the support panel and runs the puzzle's key loop until Q.
void run_crossnumber(DisplayState& d);

// What the puzzle's key loop offers at its waits: while it is the offer, the board is on the screen as the reader
// has filled it.
extern const KeyOffer crossnumber_board_offer;
