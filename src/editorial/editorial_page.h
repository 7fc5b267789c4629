// The editorial: section 1.
#pragma once

#include "display/display.h"

// Prints the heading, the body and the sign-off into the cleared content area, and returns at once.
void show_editorial(DisplayState& d);
