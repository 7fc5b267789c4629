// The crossnumber puzzle: section 2.
#pragma once

#include "display/display.h"

// Draws the board and the support panel and runs the puzzle's key loop until Q.
void run_crossnumber(DisplayState& d);
