// Helpers shared by the test binaries.
#pragma once

#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/page_layout.h"
#include "display/screen_reading.h"

// A display just set to the graphics screen, with errors skipped so that tests can look at last_error.
DisplayState graphics_display();

// The text shown at a text position of the graphics screen, read back from the pixels.
std::string text_at(const DisplayState& d, int row, int column, int length);

// The colour of the glyph pixels at a text cell of the graphics screen (-1 for a blank cell).
int text_colour_at(const DisplayState& d, int row, int column);

// Whether a pixel lies in an area (its edges included).
constexpr bool contains(const ScreenArea& area, int x, int y) {
  return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
}

// The colour number of a pixel of the graphics screen.
int colour_at(const DisplayState& d, int x, int y);

// Describes the first pixel, in reading order within the area, where two screens differ, or returns "" when they
// are equal there.
std::string first_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                             const ScreenArea& area = whole_screen);

// Number of pixels of a colour in a rectangle of screen pixels (inclusive).
int count_colour(const DisplayState& d, int x1, int y1, int x2, int y2, int colour);

// A graphics display set up as the section frame leaves it for a section: the content area (0,56)-(639,424) as
// viewport, text colour 14, errors skipped.
DisplayState section_display();
