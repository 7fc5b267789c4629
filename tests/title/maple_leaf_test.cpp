// The maple-leaf emblem: the large leaf's place and size at the scale held in
// its variable, and the small leaf in the masthead's flag box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "shell/masthead.h"
#include "support/test_support.h"
#include "title/maple_leaf.h"

namespace {

constexpr int red = 4;

// The smallest rectangle holding every pixel of a colour within a region.
struct Extent {
  int left = screen_width, top = screen_height, right = -1, bottom = -1;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

Extent extent_of(const DisplayState& d, int colour, int x1, int y1, int x2, int y2) {
  Extent e;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (d.pixels[y * screen_width + x] == colour) {
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
      }
  return e;
}

// A white screen with the large leaf drawn on it.
DisplayState white_screen_with_leaf(LeafVariables& leaf) {
  DisplayState d = graphics_display();
  fill_box(d, at(0, 0), at(639, 479), 15);
  draw_maple_leaf(d, leaf);
  return d;
}

bool pixel_is(const DisplayState& d, int x, int y, int colour) { return d.pixels[y * screen_width + x] == colour; }

}  // namespace

TEST(MapleLeaf, PlaceAndSizeFollowTheVariables) {
  struct Case {
    int16_t x, y, scale;
    int left, top, right, bottom;  // the red extent, each within one pixel
  } cases[] = {
      {320, 120, 6, 230, 120, 410, 349},  // the title page's emblem
      {320, 120, 4, 260, 120, 380, 273},  // two thirds of it: 120 x 153
      {200, 60, 4, 140, 60, 260, 213},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "leaf at (" << c.x << "," << c.y << ") scale " << c.scale);
    LeafVariables leaf{c.x, c.y, c.scale};
    DisplayState d = white_screen_with_leaf(leaf);
    Extent e = extent_of(d, red, 0, 0, 639, 479);
    EXPECT_LE(std::abs(e.left - c.left), 1) << e.left;
    EXPECT_LE(std::abs(e.right - c.right), 1) << e.right;
    EXPECT_LE(std::abs(e.top - c.top), 1) << e.top;
    EXPECT_LE(std::abs(e.bottom - c.bottom), 1) << e.bottom;
    // The outline closed and the fill stayed inside it: the sheet round the leaf is still white.
    EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 15) + count_colour(d, 0, 0, 639, 479, red), 640 * 480);
    EXPECT_GT(count_colour(d, e.left, e.top, e.right, e.bottom, red), e.width() * e.height() / 4);
  }
}

TEST(MapleLeaf, IsSolidRedDownItsMiddleAndLeavesThePenOnTheFillPoint) {
  LeafVariables leaf{320, 120, 6};
  DisplayState d = white_screen_with_leaf(leaf);
  // The fill point, 60 pixels below the tip, and the body and stem below it.
  EXPECT_EQ(d.cursor_x, 320);
  EXPECT_EQ(d.cursor_y, 180);
  for (int y = 150; y <= 340; ++y) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(pixel_is(d, 320, y, red));
  }
  EXPECT_EQ(d.pen_colour, red);
  EXPECT_EQ(d.macro.macro_scale, 6);
  EXPECT_EQ(d.macro.macro_angle, 0);
  // The variables keep their values.
  EXPECT_EQ(leaf.leaf_x, 320);
  EXPECT_EQ(leaf.leaf_y, 120);
  EXPECT_EQ(leaf.leaf_scale, 6);
}

TEST(MapleLeaf, ScaleIsReadFromTheVariableEachTimeAndRegisteredOnce) {
  DisplayState d = graphics_display();
  LeafVariables leaf{160, 40, 4};
  draw_maple_leaf(d, leaf);
  Extent small = extent_of(d, red, 0, 0, 319, 479);
  leaf.leaf_x = 480;
  leaf.leaf_scale = 6;
  draw_maple_leaf(d, leaf);
  Extent large = extent_of(d, red, 320, 0, 639, 479);
  EXPECT_LE(std::abs(small.width() - 120), 1) << small.width();
  EXPECT_LE(std::abs(small.height() - 153), 1) << small.height();
  EXPECT_LE(std::abs(large.width() - 180), 1) << large.width();
  EXPECT_LE(std::abs(large.height() - 229), 1) << large.height();
  EXPECT_EQ(d.integer_variables.size(), 1u);
  // Another display registers the variable afresh.
  DisplayState other = graphics_display();
  draw_maple_leaf(other, leaf);
  EXPECT_EQ(other.integer_variables.size(), 1u);
  EXPECT_EQ(extent_of(other, red, 320, 0, 639, 479).width(), large.width());
}

TEST(MapleLeaf, AnEarlierMacroScaleAndTurnDoNotChangeIt) {
  LeafVariables leaf{320, 120, 6};
  DisplayState plain = white_screen_with_leaf(leaf);
  DisplayState turned = graphics_display();
  fill_box(turned, at(0, 0), at(639, 479), 15);
  draw_macro(turned, "s9 ta-165 bu1");
  draw_maple_leaf(turned, leaf);
  EXPECT_EQ(first_difference(plain.pixels, turned.pixels), "");
}

TEST(SmallLeaf, StandsFilledInTheFlagsWhiteCentre) {
  DisplayState d = graphics_display();
  draw_masthead(d);
  // The centre band of the flag box: x 31 to 89 of rows 0 to 54.
  Extent e = extent_of(d, red, 31, 0, 89, 54);
  EXPECT_LE(std::abs(e.width() - 34), 1) << e.width();
  EXPECT_LE(std::abs(e.height() - 46), 1) << e.height();
  // Its tip is the start point, world (320,16) on the flag box.
  EXPECT_EQ(e.top, 3);
  EXPECT_TRUE(pixel_is(d, 60, 3, red));
  // Filled in the leaf and in its stem: below the tip, and at the two fill points.
  for (int y = 14; y <= 33; ++y) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(pixel_is(d, 62, y, red));
  }
  EXPECT_TRUE(pixel_is(d, 63, 30, red));
  EXPECT_TRUE(pixel_is(d, 61, 39, red));
  int red_in_box = count_colour(d, e.left, e.top, e.right, e.bottom, red);
  EXPECT_GT(red_in_box, e.width() * e.height() / 4);
  // No red outside the leaf's box, and the rest of the centre band white.
  EXPECT_EQ(count_colour(d, 31, 0, 89, 54, red), red_in_box);
  EXPECT_EQ(count_colour(d, 31, 0, 89, 54, 15) + red_in_box, 59 * 55);
}
