/*
 * Prepares displays for tests and reads them back, from a picture held as one colour byte per
 * pixel, row after row, with pixel (x, y) at y * screen_width + x. Pixel coordinates are not
 * range-checked here, so callers must keep them on the screen.
 */
#include "support/test_support.h"

#include <cstring>
#include <sstream>

DisplayState graphics_display() {
  DisplayState d;
  d.skip_errors = true;
  set_screen_mode(d, graphics_mode);
  return d;
}

std::string text_at(const DisplayState& d, int row, int column, int length) {
  return read_text(d, row, column, length);
}

int text_colour_at(const DisplayState& d, int row, int column) { return read_cell(d, row, column).colour; }

int colour_at(const DisplayState& d, int x, int y) { return d.pixels[static_cast<size_t>(y) * screen_width + x]; }

std::string first_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                             const ScreenArea& area) {
  const size_t screen_size = static_cast<size_t>(screen_width) * screen_height;
  // Both must be full screens even for a small area, since the indexes below count from the
  // screen's corner.
  if (expected.size() != actual.size() || expected.size() != screen_size) return "the pictures differ in size";
  // Both edges belong to the area: left 10 and right 12 give 3 bytes.
  const size_t width = static_cast<size_t>(area.right - area.left + 1);
  for (int y = area.top; y <= area.bottom; ++y) {
    const size_t row = static_cast<size_t>(y) * screen_width + area.left;
    // Equal rows are passed over whole; a row that gets past this holds a difference, so the scan
    // below returns.
    if (std::memcmp(&expected[row], &actual[row], width) == 0) continue;
    for (int x = area.left; x <= area.right; ++x) {
      const size_t i = static_cast<size_t>(y) * screen_width + x;
      if (expected[i] == actual[i]) continue;
      std::ostringstream out;
      // Without int() the stream would print the bytes as characters.
      out << "first difference at pixel (" << x << "," << y << "): expected colour " << int(expected[i]) << ", got "
          << int(actual[i]);
      return out.str();
    }
  }
  return "";
}

int count_colour(const DisplayState& d, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  // Each match adds 1; corners given in reverse order count nothing.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += d.pixels[y * screen_width + x] == colour;
  return n;
}

DisplayState section_display() {
  DisplayState d = graphics_display();
  set_viewport(d, content_area);
  set_text_colour(d, 14);
  return d;
}
