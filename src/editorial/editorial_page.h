// The editorial: section 1.
#pragma once

#include "display/display.h"

// The body's twenty lines, printed unchanged on rows 6 to 25; a paragraph starts with a three-space indent.
extern const char* const editorial_body[20];
// The first piece of the sign-off on row 26, before the sign-off word.
extern const char* const sign_off_lead_in;

// Prints the heading, the body and the sign-off into the cleared content area, and returns at once.
void show_editorial(DisplayState& d);
