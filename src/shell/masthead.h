// The masthead: header band with the flag, banner texts and the footer bar.
#pragma once

#include "display/display.h"

// The flag box in the header band's top left corner, from (0, 0): red, white and red bands, the small leaf in the
// white one.
constexpr int flag_box_right = 120, flag_box_bottom = 55;

void draw_masthead(DisplayState& d);
