// The masthead: header band with the flag, banner texts and the footer bar.
#pragma once

#include "display/display.h"

void draw_masthead(DisplayState& d);
