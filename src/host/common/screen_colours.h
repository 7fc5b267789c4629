// The screen as colour numbers and the palette that shows them: what every
// host needs to put the screen in front of a reader, the browser's included.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display_types.h"

// The screen as colour numbers: 640 x 480 on the graphics screen, 640 x 400 on the text screen (each cell's glyph
// in its foreground colour on its background colour).
std::vector<uint8_t> screen_colour_numbers(const DisplayState& d, int& width, int& height);

// The colour numbers a host shows: the graphics screen's own pixels, or the text screen drawn into `text_screen`.
const uint8_t* shown_colour_numbers(const DisplayState& d, std::vector<uint8_t>& text_screen, int& width, int& height);

// The size of the screen as shown: 640 x 480 on the graphics screen, 640 x 400 on the text screen.
void shown_size(const DisplayState& d, int& width, int& height);

// The colour numbers of the shown rows top..bottom, row after row from `out` on (each row as wide as the screen).
void shown_colour_rows(const DisplayState& d, int top, int bottom, uint8_t* out);

// The palette entry of a colour number, each component on the 0-255 scale.
void palette_rgb(int colour, uint8_t& red, uint8_t& green, uint8_t& blue);

// The palette entry of a colour number as one number: 0xRRGGBB.
uint32_t palette_rgb_value(int colour);

// The palette entry as an opaque 32-bit pixel with alpha on top, 0xFFRRGGBB.
uint32_t palette_argb(int colour);

// The palette entry as an opaque 32-bit pixel with red at the bottom, 0xFFBBGGRR: the bytes red, green, blue and
// alpha in that order in a little-endian machine's memory, as a canvas's image data holds them.
uint32_t palette_abgr(int colour);
