// The block lettering of the title page: THE, CANADIAN and the magazine's name, as filled glyphs drawn with
// macros. Each function expects the whole screen as viewport and a fresh macro state (unscaled, unturned).
#pragma once

#include "display/display.h"

// THE in slanted red-outlined green letters, with the bar under it.
void draw_the_lettering(DisplayState& d);

// CANADIAN in slanted green-outlined red letters.
void draw_canadian_lettering(DisplayState& d);

// TORVAL- and QUINE in upright light-red-outlined blue letters; the last E is drawn at macro scale 3, which
// stays in force afterwards.
void draw_name_lettering(DisplayState& d);
