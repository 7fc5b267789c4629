#include "support/test_support.h"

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

std::string first_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
  if (expected.size() != actual.size()) return "the pictures differ in size";
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      std::ostringstream out;
      out << "first difference at pixel (" << i % screen_width << "," << i / screen_width << "): expected colour "
          << int(expected[i]) << ", got " << int(actual[i]);
      return out.str();
    }
  }
  return "";
}

int count_colour(const DisplayState& d, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += d.pixels[y * screen_width + x] == colour;
  return n;
}

DisplayState section_display() {
  DisplayState d = graphics_display();
  set_viewport(d, 0, 56, 639, 424);
  set_text_colour(d, 14);
  return d;
}
