// The window's icon: the leaf of the masthead's flag, as the reader sees it there, in its bounding square.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "shell/masthead.h"
#include "shell/window_icon.h"
#include "support/test_support.h"

namespace {

constexpr int red = 4;

// The flag's white centre band, where every red pixel is the leaf's (above the box's bottom row, which the masthead
// draws over in white).
constexpr ScreenArea flag_centre = {31, 0, 89, flag_box_bottom - 1};

// The first pixel, in reading order, where two square pictures differ, or "" where they are equal.
std::string first_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int size) {
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      size_t i = static_cast<size_t>(y) * size + x;
      if (expected[i] != actual[i]) {
        std::ostringstream out;
        out << "at (" << x << ", " << y << "): expected " << int(expected[i]) << ", got " << int(actual[i]);
        return out.str();
      }
    }
  return "";
}

}  // namespace

TEST(WindowIcon, IsTheFlagsLeafCentredInItsBoundingSquareOnTransparency) {
  DisplayState masthead = graphics_display();
  draw_masthead(masthead);
  int left = screen_width, top = screen_height, right = -1, bottom = -1;
  for (int y = flag_centre.top; y <= flag_centre.bottom; ++y)
    for (int x = flag_centre.left; x <= flag_centre.right; ++x)
      if (colour_at(masthead, x, y) == red) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left) << "the masthead shows no leaf";
  int width = right - left + 1, height = bottom - top + 1;
  ASSERT_NE(width, height) << "a leaf as wide as it is tall leaves nothing of the square to centre";

  IconPicture icon = leaf_icon_picture();
  int size = std::max(width, height);
  ASSERT_EQ(icon.size, size);
  ASSERT_EQ(icon.pixels.size(), static_cast<size_t>(size) * size);
  // The shorter side centred, the leaf's red where the flag shows it, transparent everywhere else.
  std::vector<uint8_t> expected(icon.pixels.size(), icon_transparent);
  int offset_x = (size - width) / 2, offset_y = (size - height) / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (colour_at(masthead, left + x, top + y) == red)
        expected[static_cast<size_t>(offset_y + y) * size + offset_x + x] = red;
  EXPECT_EQ(first_difference(expected, icon.pixels, size), "");
}
