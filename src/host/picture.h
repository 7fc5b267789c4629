// Pictures of the screen: an 8-bit palette PNG of the colour numbers and a
// JSON description of the text state.
#pragma once

#include <string>

#include "display/display_state.h"

// The screen as colour numbers: 640 x 480 on the graphics screen, 640 x 400 on the text screen (each cell's glyph
// in its foreground colour on its background colour).
std::vector<uint8_t> screen_colour_numbers(const DisplayState& d, int& width, int& height);

// The colour numbers a host shows: the graphics screen's own pixels, or the text screen drawn into `text_screen`.
const uint8_t* shown_colour_numbers(const DisplayState& d, std::vector<uint8_t>& text_screen, int& width, int& height);

// The palette entry of a colour number, each component on the 0-255 scale.
void palette_rgb(int colour, uint8_t& red, uint8_t& green, uint8_t& blue);

// Writes DIR/NAME.png and DIR/NAME.json, both whole or neither (a file of the folder is replaced, a link there too,
// never what a link points at); false, with "cannot write PATH: reason" in `error`, when they cannot be written.
bool write_picture(const DisplayState& d, const std::string& dir, const std::string& name, std::string& error);

// Whether a picture name is a plain file name: letters, digits, "_", "-" and ".", not starting with ".".
bool valid_picture_name(const std::string& name);

// The JSON description alone.
std::string picture_json(const DisplayState& d);
