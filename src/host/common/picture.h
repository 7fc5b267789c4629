// Pictures of the screen: an 8-bit palette PNG of the colour numbers and a
// JSON description of the text state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display_types.h"

// Writes DIR/NAME.png and DIR/NAME.json, both whole or neither (a file of the folder is replaced, a link there too,
// never what a link points at); false, with "cannot write PATH: reason" in `error`, when they cannot be written.
bool write_picture(const DisplayState& d, const std::string& dir, const std::string& name, std::string& error);

// Whether a picture name is a plain file name: letters, digits, "_", "-" and ".", not starting with ".".
bool valid_picture_name(const std::string& name);

// The colour numbers (width x height) as an 8-bit PNG with the sixteen colours as its palette, appended to `out`;
// false when the encoder fails.
bool encode_png(const std::vector<uint8_t>& pixels, int width, int height, std::string& out);

// The JSON description alone.
std::string picture_json(const DisplayState& d);
