// Which pixels the drawing operations set, and what they do to the graphics
// cursor, the pen colour and the error state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace {

constexpr double pi = 3.14159265358979323846;

using Screen = std::vector<uint8_t>;

void put(Screen& screen, int x, int y, int colour) {
  if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
    screen[static_cast<size_t>(y) * screen_width + x] = static_cast<uint8_t>(colour);
  }
}

Screen blank_screen() { return Screen(screen_width * screen_height, 0); }

// The pixels of a line by the closed formula, in screen pixels, unclipped.
std::vector<std::pair<int, int>> formula_line(int x0, int y0, int x1, int y1) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int64_t dx = x1 - x0, dy = y1 - y0, ady = dy < 0 ? -dy : dy, s = dy < 0 ? -1 : 1;
  std::vector<std::pair<int, int>> out;
  if (dx == 0) {
    for (int64_t j = 0; j <= ady; ++j) out.emplace_back(x0, static_cast<int>(y0 + s * j));
  } else if (ady < dx) {
    for (int64_t i = 0; i <= dx; ++i) {
      out.emplace_back(static_cast<int>(x0 + i), static_cast<int>(y0 + s * ((4 * i * ady + 3 * dx) / (4 * dx))));
    }
  } else {
    for (int64_t j = 0; j <= ady; ++j) {
      out.emplace_back(static_cast<int>(x0 + (4 * j * dx + 3 * ady) / (4 * ady)), static_cast<int>(y0 + s * j));
    }
  }
  return out;
}

Screen expected_line(int x0, int y0, int x1, int y1, int colour, ScreenArea clip = whole_screen) {
  Screen screen = blank_screen();
  for (auto [x, y] : formula_line(x0, y0, x1, y1)) {
    if (contains(clip, x, y)) put(screen, x, y, colour);
  }
  return screen;
}

// ---------------------------------------------------------------------------
// Line rule

TEST(LineRule, QuarterPixelThresholdInBothDirections) {
  Screen expected = blank_screen();
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 3}}) {
    put(expected, x, y, 14);
  }
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "from (8,3)" : "from (0,0)");
    DisplayState d = graphics_display();
    if (reversed) {
      draw_line(d, at(8, 3), at(0, 0), 14);
    } else {
      draw_line(d, at(0, 0), at(8, 3), 14);
    }
    EXPECT_EQ(first_difference(expected, d.pixels), "");
  }
}

TEST(LineRule, FollowsTheClosedFormula) {
  struct Case {
    int x0, y0, x1, y1;
    int pixels;  // how many pixels the line sets
  };
  const Case cases[] = {
      {30, 0, 30, 55, 56},       // vertical
      {30, 55, 30, 0, 56},       // vertical, upwards
      {77, 66, 77, 66, 1},       // both ends equal
      {10, 10, 110, 10, 101},    // horizontal
      {10, 10, 60, 60, 51},      // exactly diagonal
      {60, 10, 10, 60, 51},      // diagonal, the other way
      {100, 400, 107, 20, 381},  // steep
      {5, 470, 630, 300, 626},   // shallow, rising
      {600, 3, 17, 477, 584},    // negative dx and positive dy
      {200, 200, 203, 190, 11},  // short and steep
      {0, 0, 639, 1, 640},       // almost horizontal
      {3, 7, 2, 479, 473},       // almost vertical
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line (" + std::to_string(c.x0) + "," + std::to_string(c.y0) + ")-(" + std::to_string(c.x1) + "," +
                 std::to_string(c.y1) + ")");
    DisplayState d = graphics_display();
    draw_line(d, at(c.x0, c.y0), at(c.x1, c.y1), 9);
    EXPECT_EQ(first_difference(expected_line(c.x0, c.y0, c.x1, c.y1, 9), d.pixels), "");
    EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 9), c.pixels);
  }
}

TEST(LineRule, FortyFiveDegreesStepsDiagonallyEveryTime) {
  DisplayState d = graphics_display();
  draw_line(d, at(100, 100), at(140, 60), 2);
  for (int i = 0; i <= 40; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(colour_at(d, 100 + i, 100 - i), 2);
  }
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 2), 41);
}

// A cut line sets exactly the pixels of the uncut line that lie inside the viewport, also when its ends are
// far outside the screen.
TEST(LineRule, ClippedLineKeepsTheUncutPixels) {
  const ScreenArea viewport{100, 120, 300, 260};
  struct Case {
    int x0, y0, x1, y1;
  };
  const Case cases[] = {
      {50, 130, 350, 250},       // through left and right edges
      {150, 80, 260, 300},       // through top and bottom
      {350, 100, 80, 280},       // corner to corner, negative slope
      {120, 140, 280, 240},      // wholly inside
      {0, 0, 90, 479},           // wholly outside on the left
      {310, 110, 600, 470},      // wholly outside on the right
      {101, 0, 101, 479},        // vertical through
      {0, 200, 639, 200},        // horizontal through
      {-20000, -15000, 20000, 15000},  // ends far outside the screen
      {-30000, 32000, 30000, -31000},
      {200, -32768, 201, 32767},  // steep, huge
      {-32768, 190, 32767, 191},  // shallow, huge
      {90, 130, 110, 110},        // grazing the corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line (" + std::to_string(c.x0) + "," + std::to_string(c.y0) + ")-(" + std::to_string(c.x1) + "," +
                 std::to_string(c.y1) + ")");
    DisplayState d = graphics_display();
    set_viewport(d, viewport.left, viewport.top, viewport.right, viewport.bottom);
    // Absolute points are measured from the viewport's top-left corner.
    draw_line(d, at(c.x0 - viewport.left, c.y0 - viewport.top), at(c.x1 - viewport.left, c.y1 - viewport.top), 12);
    EXPECT_EQ(first_difference(expected_line(c.x0, c.y0, c.x1, c.y1, 12, viewport), d.pixels), "");
  }
}

// ---------------------------------------------------------------------------
// Boxes

TEST(BoxRule, DrawBoxSetsOnlyTheOutline) {
  DisplayState d = graphics_display();
  draw_box(d, at(24, 391), at(616, 421), 15);
  const int width = 616 - 24 + 1, height = 421 - 391 + 1;
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 15), 2 * width + 2 * height - 4);
  EXPECT_EQ(count_colour(d, 24, 391, 616, 391, 15), width);
  EXPECT_EQ(count_colour(d, 24, 421, 616, 421, 15), width);
  EXPECT_EQ(count_colour(d, 24, 391, 24, 421, 15), height);
  EXPECT_EQ(count_colour(d, 616, 391, 616, 421, 15), height);
  EXPECT_EQ(count_colour(d, 25, 392, 615, 420, 0), (width - 2) * (height - 2));
}

TEST(BoxRule, FillBoxFillsBetweenCornersGivenInAnyOrder) {
  const std::pair<Point, Point> corner_orders[] = {
      {at(26, 392), at(615, 420)},
      {at(615, 420), at(26, 392)},
      {at(26, 420), at(615, 392)},
      {at(615, 392), at(26, 420)},
  };
  for (const auto& [p1, p2] : corner_orders) {
    SCOPED_TRACE("first corner (" + std::to_string(p1.x) + "," + std::to_string(p1.y) + ")");
    DisplayState d = graphics_display();
    fill_box(d, p1, p2, 4);
    EXPECT_EQ(count_colour(d, 26, 392, 615, 420, 4), 590 * 29);
    EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 4), 590 * 29);
  }
}

TEST(BoxRule, BoxesAreClippedToTheViewport) {
  DisplayState d = graphics_display();
  set_viewport(d, 100, 100, 199, 149);
  fill_box(d, at(-50, -50), at(500, 20), 6);  // sticks out on three sides
  EXPECT_EQ(count_colour(d, 100, 100, 199, 120, 6), 100 * 21);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 6), 100 * 21);

  fill_box(d, at(150, 0), at(300, 40), 7);  // wholly outside on the right
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 7), 0);

  draw_box(d, at(-10, 30), at(80, 200), 3);  // left and bottom edges outside
  EXPECT_EQ(count_colour(d, 100, 130, 180, 130, 3), 81);  // top edge, from the viewport's left end
  EXPECT_EQ(count_colour(d, 180, 130, 180, 149, 3), 20);  // right edge down to the viewport's bottom
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 3), 81 + 19);
}

// ---------------------------------------------------------------------------
// Flood fill

// The flag-box layout: a viewport with two vertical lines dividing it.
class FlagBox : public ::testing::Test {
 protected:
  void SetUp() override {
    set_viewport(d, 0, 0, 120, 55);
    draw_line(d, at(30, 0), at(30, 55), 4);
    draw_line(d, at(90, 0), at(90, 55), 4);
    lines = d.pixels;
  }
  DisplayState d = graphics_display();
  Screen lines;
};

TEST_F(FlagBox, FillsUpToTheLineOnEitherSide) {
  Screen expected = lines;
  flood_fill(d, at(1, 1), 4, 4);
  for (int y = 0; y <= 55; ++y)
    for (int x = 0; x <= 29; ++x) put(expected, x, y, 4);
  EXPECT_EQ(first_difference(expected, d.pixels), "");

  flood_fill(d, at(110, 10), 4, 4);
  for (int y = 0; y <= 55; ++y)
    for (int x = 91; x <= 120; ++x) put(expected, x, y, 4);
  EXPECT_EQ(first_difference(expected, d.pixels), "");
  EXPECT_EQ(d.last_error, 0);
}

TEST_F(FlagBox, StartOnTheBorderOrOutsidePaintsNothing) {
  flood_fill(d, at(30, 20), 2, 4);  // on the line
  EXPECT_EQ(first_difference(lines, d.pixels), "");
  EXPECT_EQ(d.cursor_x, 30);
  EXPECT_EQ(d.cursor_y, 20);
  EXPECT_EQ(d.pen_colour, 2);

  flood_fill(d, at(300, 20), 2, 4);  // right of the viewport
  flood_fill(d, at(10, -1), 2, 4);   // above it
  EXPECT_EQ(first_difference(lines, d.pixels), "");
  EXPECT_EQ(d.last_error, 0);
}

// Walls drawn straight into the pixels; the fill must paint exactly the 4-connected region around the start.
struct MazeCase {
  const char* name;
  std::function<void(Screen&)> walls;
  int fill, border;
};

constexpr int wall = 9;

void random_walls(Screen& s, unsigned seed, int percent) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> roll(0, 99);
  for (auto& p : s)
    if (roll(random) < percent) p = wall;
}

// A comb of teeth hanging from alternate sides, so that the region snakes up and down across the screen.
void comb_walls(Screen& s) {
  for (int x = 20; x < screen_width; x += 6) {
    bool from_top = (x / 6) % 2 == 0;
    for (int y = 0; y < screen_height; ++y) {
      if (from_top ? y < 440 : y > 40) put(s, x, y, wall);
    }
  }
}

// A square spiral of walls.
void spiral_walls(Screen& s) {
  int left = 10, top = 10, right = 629, bottom = 469;
  while (right - left > 8 && bottom - top > 8) {
    for (int x = left; x <= right; ++x) put(s, x, top, wall);
    for (int y = top; y <= bottom; ++y) put(s, right, y, wall);
    for (int x = left; x <= right; ++x) put(s, x, bottom, wall);
    for (int y = top + 4; y <= bottom; ++y) put(s, left, y, wall);
    left += 4;
    top += 4;
    right -= 4;
    bottom -= 4;
    for (int x = left - 4; x <= left; ++x) put(s, x, top, wall);
  }
}

// Breadth-first search over 4-neighbours inside the rectangle, not entering the border colour.
Screen reference_fill(Screen s, ScreenArea clip, int x, int y, int fill, int border) {
  if (!contains(clip, x, y) || s[static_cast<size_t>(y) * screen_width + x] == border) return s;
  std::vector<bool> seen(s.size(), false);
  std::deque<std::pair<int, int>> queue{{x, y}};
  seen[static_cast<size_t>(y) * screen_width + x] = true;
  while (!queue.empty()) {
    auto [px, py] = queue.front();
    queue.pop_front();
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& st : steps) {
      int nx = px + st[0], ny = py + st[1];
      if (!contains(clip, nx, ny)) continue;
      size_t i = static_cast<size_t>(ny) * screen_width + nx;
      if (seen[i] || s[i] == border) continue;
      seen[i] = true;
      queue.emplace_back(nx, ny);
    }
  }
  for (size_t i = 0; i < s.size(); ++i)
    if (seen[i]) s[i] = static_cast<uint8_t>(fill);
  return s;
}

TEST(FloodFillRule, PaintsExactlyTheConnectedRegion) {
  const MazeCase cases[] = {
      {"random walls 35%", [](Screen& s) { random_walls(s, 7, 35); }, 2, wall},
      {"random walls 40%", [](Screen& s) { random_walls(s, 11, 40); }, 2, wall},
      {"random walls, fill in the border colour", [](Screen& s) { random_walls(s, 13, 30); }, wall, wall},
      {"comb", comb_walls, 14, wall},
      {"comb, fill in the border colour", comb_walls, wall, wall},
      {"spiral", spiral_walls, 5, wall},
      {"empty screen", [](Screen&) {}, 3, wall},
  };
  const ScreenArea viewport{15, 25, 610, 460};
  for (const MazeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    set_viewport(d, viewport.left, viewport.top, viewport.right, viewport.bottom);
    c.walls(d.pixels);
    // Start on the first open pixel of the viewport's middle row.
    int sx = 300, sy = 240;
    while (d.pixels[static_cast<size_t>(sy) * screen_width + sx] == wall) ++sx;
    Screen expected = reference_fill(d.pixels, viewport, sx, sy, c.fill, c.border);
    flood_fill(d, at(sx - viewport.left, sy - viewport.top), c.fill, c.border);
    EXPECT_EQ(first_difference(expected, d.pixels), "");
    EXPECT_EQ(d.last_error, 0);
  }
}

// The flood-fill rule by runs, pixel by pixel: the store of pending runs taken last added first, each run
// added onwards, then back beyond the parent run on the left, then on the right. Where the region holds
// patches of the fill colour, what stays unpainted depends on that order.
struct ReferenceRun {
  int y, scan_left, scan_right, parent_left, parent_right, direction;
};

Screen fill_by_runs(Screen s, ScreenArea clip, int x, int y, int fill, int border) {
  auto at_pixel = [&](int px, int py) -> uint8_t& { return s[static_cast<size_t>(py) * screen_width + px]; };
  if (!contains(clip, x, y) || at_pixel(x, y) == border) return s;
  auto paint = [&](int py, int a, int b) {
    bool changed = false;
    for (int px = a; px <= b; ++px) {
      changed |= at_pixel(px, py) != fill;
      at_pixel(px, py) = static_cast<uint8_t>(fill);
    }
    return changed;
  };
  int a = x, b = x;
  while (a - 1 >= clip.left && at_pixel(a - 1, y) != border) --a;
  while (b + 1 <= clip.right && at_pixel(b + 1, y) != border) ++b;
  if (!paint(y, a, b)) return s;
  std::vector<ReferenceRun> store;
  auto add = [&](ReferenceRun run) {
    if (run.y >= clip.top && run.y <= clip.bottom && run.scan_left <= run.scan_right) store.push_back(run);
  };
  add({y - 1, a, b, a, b, -1});
  add({y + 1, a, b, a, b, 1});
  while (!store.empty()) {
    const ReferenceRun p = store.back();
    store.pop_back();
    for (int scan = p.scan_left; scan <= p.scan_right;) {
      if (at_pixel(scan, p.y) == border) {
        ++scan;
        continue;
      }
      int left = scan, right = scan;
      if (scan == p.scan_left)
        while (left - 1 >= clip.left && at_pixel(left - 1, p.y) != border) --left;
      while (right + 1 <= clip.right && at_pixel(right + 1, p.y) != border) ++right;
      scan = right + 2;
      if (!paint(p.y, left, right)) continue;
      add({p.y + p.direction, left, right, left, right, p.direction});
      add({p.y - p.direction, left, p.parent_left - 1, left, right, -p.direction});
      add({p.y - p.direction, p.parent_right + 1, right, left, right, -p.direction});
    }
  }
  return s;
}

TEST(FloodFillRule, PaintsWhatTheRunsByPixelPaint) {
  // Corridors of every width from 1 to 12 pixels, walls at random, patches of the fill colour, viewports with
  // edges at every offset within a word, and starts anywhere.
  std::mt19937 random(7211);
  auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    DisplayState d = graphics_display();
    ScreenArea viewport = whole_screen;
    if (i % 2 == 0) {
      viewport = {integer(0, 40), integer(0, 40), integer(560, 639), integer(400, 479)};
      set_viewport(d, viewport.left, viewport.top, viewport.right, viewport.bottom);
    }
    const int fill = 2, border = i % 5 == 0 ? fill : wall;
    const int width = 1 + i % 12;
    for (int x = integer(0, width); x < screen_width; x += width + 1) {
      for (int y = 0; y < screen_height; ++y)
        if (integer(0, 99) >= 4) put(d.pixels, x, y, wall);  // walls with a few gaps
    }
    for (int k = integer(0, 8); k > 0; --k) {
      const int x0 = integer(0, 630), y0 = integer(0, 470);
      for (int y = y0; y < y0 + integer(1, 9); ++y)
        for (int x = x0; x < x0 + integer(1, 9); ++x) put(d.pixels, x, y, i % 3 == 0 ? fill : 4);
    }
    const int sx = integer(viewport.left, viewport.right), sy = integer(viewport.top, viewport.bottom);
    const Screen expected = fill_by_runs(d.pixels, viewport, sx, sy, fill, border);
    flood_fill(d, at(sx - viewport.left, sy - viewport.top), fill, border);
    EXPECT_EQ(first_difference(expected, d.pixels), "");
    EXPECT_EQ(d.last_error, 0);
  }
}

TEST(FloodFillRule, RunAlreadyInTheFillColourIsNotExaminedFurther) {
  // A band of the fill colour across the region cuts the fill off from the part beyond it.
  DisplayState d = graphics_display();
  fill_box(d, at(0, 200), at(639, 210), 6);
  Screen before = d.pixels;
  flood_fill(d, at(320, 100), 6, 15);
  Screen expected = before;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < screen_width; ++x) put(expected, x, y, 6);
  EXPECT_EQ(first_difference(expected, d.pixels), "");
}

TEST(FloodFillRule, ExhaustedStoreReportsOutOfMemoryAndKeepsThePaint) {
  DisplayState d = graphics_display();
  comb_walls(d.pixels);
  const Screen walls = d.pixels;
  const int region = static_cast<int>(screen_width * screen_height) - count_colour(d, 0, 0, 639, 479, wall);
  d.fill_store_limit = 3;
  d.macro.fraction_x = 5;
  flood_fill(d, at(2, 240), 14, wall);
  EXPECT_EQ(d.last_error, out_of_memory);
  const int painted = count_colour(d, 0, 0, 639, 479, 14);
  EXPECT_GT(painted, 0);
  EXPECT_LT(painted, region);
  EXPECT_EQ(d.pen_colour, 14);
  EXPECT_EQ(d.cursor_x, 2);
  EXPECT_EQ(d.cursor_y, 240);
  EXPECT_EQ(d.macro.fraction_x, 128);
  // Only region pixels were painted.
  for (size_t i = 0; i < walls.size(); ++i) {
    if (d.pixels[i] != walls[i]) {
      ASSERT_EQ(walls[i], 0) << "pixel " << i % screen_width << "," << i / screen_width;
    }
  }

  // Without the limit the same fill completes.
  DisplayState whole = graphics_display();
  whole.pixels = walls;
  flood_fill(whole, at(2, 240), 14, wall);
  EXPECT_EQ(whole.last_error, 0);
  EXPECT_EQ(count_colour(whole, 0, 0, 639, 479, 14), region);
}

// ---------------------------------------------------------------------------
// Circle rule

struct Extent {
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30), count = 0;
};

Extent extent_of(const DisplayState& d, int colour) {
  Extent e;
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x)
      if (colour_at(d, x, y) == colour) {
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
        ++e.count;
      }
  return e;
}

TEST(CircleRule, CircleIsSymmetricAboutBothAxes) {
  DisplayState d = graphics_display();
  draw_arc(d, at(208, 405), 10, 15);
  const Extent e = extent_of(d, 15);
  EXPECT_EQ(e.left, 198);
  EXPECT_EQ(e.right, 218);
  EXPECT_EQ(e.top, 395);
  EXPECT_EQ(e.bottom, 415);
  for (int y = 395; y <= 415; ++y) {
    for (int x = 198; x <= 218; ++x) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      int c = colour_at(d, x, y);
      EXPECT_EQ(c, colour_at(d, 2 * 208 - x, y));
      EXPECT_EQ(c, colour_at(d, x, 2 * 405 - y));
      EXPECT_EQ(c, colour_at(d, 208 + (y - 405), 405 + (x - 208)));  // and about the diagonal
      if (c == 15) {
        double distance = std::hypot(x - 208, y - 405);
        EXPECT_NEAR(distance, 10, 0.75);
      }
    }
  }
  // A closed curve: one pixel at least in every column and row of its extent, and no interior.
  for (int x = 198; x <= 218; ++x) EXPECT_GE(count_colour(d, x, 395, x, 415, 15), 2) << "column " << x;
  EXPECT_EQ(colour_at(d, 208, 405), 0);
}

TEST(CircleRule, SetsTheMidpointCirclePoints) {
  // The points (u, v) of the first octant, worked out by hand from the midpoint recurrence.
  struct Case {
    int radius;
    std::vector<std::pair<int, int>> octant;
  };
  const Case cases[] = {
      {0, {{0, 0}}},
      {1, {{0, 1}, {1, 0}}},
      {2, {{0, 2}, {1, 2}, {2, 1}}},
      {10, {{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 8}, {7, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("radius " + std::to_string(c.radius));
    Screen expected = blank_screen();
    for (auto [u, v] : c.octant) {
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
          put(expected, 100 + sx * u, 50 + sy * v, 7);
          put(expected, 100 + sx * v, 50 + sy * u, 7);
        }
    }
    DisplayState d = graphics_display();
    draw_arc(d, at(100, 50), c.radius, 7);
    EXPECT_EQ(first_difference(expected, d.pixels), "");
  }
}

TEST(CircleRule, ArcRunsCounterClockwiseFromStartToEnd) {
  DisplayState full = graphics_display();
  draw_arc(full, at(208, 405), 20, 15);

  DisplayState c_shape = graphics_display();
  draw_arc(c_shape, at(208, 405), 20, 15, {0.611, 5.760, {}});
  DisplayState right_part = graphics_display();  // the rest: through angle 0
  draw_arc(right_part, at(208, 405), 20, 15, {5.760, 0.611, {}});

  for (int y = 385; y <= 425; ++y) {
    for (int x = 188; x <= 228; ++x) {
      if (colour_at(full, x, y) != 15) continue;
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      double angle = std::atan2(-(y - 405.0), x - 208.0);
      if (angle < 0) angle += 2 * pi;
      bool in_c = colour_at(c_shape, x, y) == 15, in_right = colour_at(right_part, x, y) == 15;
      EXPECT_TRUE(in_c || in_right);  // together they give the whole circle
      if (angle > 0.611 + 0.05 && angle < 5.760 - 0.05) {
        EXPECT_TRUE(in_c);
        EXPECT_FALSE(in_right);
      }
      if (angle < 0.611 - 0.05 || angle > 5.760 + 0.05) {
        EXPECT_FALSE(in_c);
        EXPECT_TRUE(in_right);
      }
    }
  }
  // Open on the right, closed on the left, top and bottom.
  EXPECT_EQ(colour_at(c_shape, 228, 405), 0);
  EXPECT_EQ(colour_at(c_shape, 188, 405), 15);
  EXPECT_EQ(colour_at(c_shape, 208, 385), 15);
  EXPECT_EQ(colour_at(c_shape, 208, 425), 15);
  EXPECT_EQ(colour_at(right_part, 228, 405), 15);
  EXPECT_EQ(colour_at(right_part, 188, 405), 0);
}

TEST(CircleRule, AspectScalesOneAxis) {
  struct Case {
    double aspect;
    int radius, half_width, half_height;
  };
  const Case cases[] = {
      {1.25, 44, 35, 44}, {0.8, 44, 44, 35}, {1.0, 44, 44, 44}, {2.0, 44, 22, 44}, {0.5, 44, 44, 22},
      {1.25, 46, 37, 46},  // 46 * 205 / 256 = 36.8 rounds up
      {0.8, 46, 46, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("aspect " + std::to_string(c.aspect) + ", radius " + std::to_string(c.radius));
    DisplayState d = graphics_display();
    draw_arc(d, at(320, 240), c.radius, 10, {{}, {}, c.aspect});
    const Extent e = extent_of(d, 10);
    EXPECT_EQ(e.left, 320 - c.half_width);
    EXPECT_EQ(e.right, 320 + c.half_width);
    EXPECT_EQ(e.top, 240 - c.half_height);
    EXPECT_EQ(e.bottom, 240 + c.half_height);
    EXPECT_EQ(d.last_error, 0);
  }
}

TEST(CircleRule, NegativeAnglesAlsoDrawTheRadii) {
  // The quarter from straight up to the left, with the radius to either end drawn when its angle is negative.
  struct Case {
    double start, end;
    bool up_radius, left_radius;
  };
  const Case cases[] = {
      {-pi / 2, -pi, true, true},
      {-pi / 2, pi, true, false},
      {pi / 2, -pi, false, true},
      {pi / 2, pi, false, false},
  };
  DisplayState arc_only = graphics_display();
  draw_arc(arc_only, at(320, 240), 30, 13, {pi / 2, pi, {}});
  for (const Case& c : cases) {
    SCOPED_TRACE("angles " + std::to_string(c.start) + " to " + std::to_string(c.end));
    DisplayState d = graphics_display();
    draw_arc(d, at(320, 240), 30, 13, {c.start, c.end, {}});
    DisplayState expected = arc_only;
    if (c.up_radius) draw_line(expected, at(320, 240), at(320, 210), 13);
    if (c.left_radius) draw_line(expected, at(320, 240), at(290, 240), 13);
    EXPECT_EQ(first_difference(expected.pixels, d.pixels), "");
    EXPECT_EQ(d.cursor_x, 320);
    EXPECT_EQ(d.cursor_y, 240);
  }
}

TEST(CircleRule, WorldWindowScalesTheRadius) {
  DisplayState d = graphics_display();
  set_world_window(d, 0, 0, 319.5, 239.5, true);  // two pixels per world unit across
  draw_arc(d, at(100, 100), 10, 11);
  const Extent e = extent_of(d, 11);
  EXPECT_EQ(e.left, 200 - 20);
  EXPECT_EQ(e.right, 200 + 20);
  EXPECT_EQ(e.top, 200 - 20);
  EXPECT_EQ(e.bottom, 200 + 20);
}

TEST(CircleRule, CursorStaysAtTheCentreForAFollowingMacro) {
  DisplayState d = graphics_display();
  draw_arc(d, at(208, 405), 10, 15, {0.611, 5.760, {}});
  EXPECT_EQ(d.cursor_x, 208);
  EXPECT_EQ(d.cursor_y, 405);
  EXPECT_EQ(d.pen_colour, 15);
  const Screen after_arc = d.pixels;
  draw_macro(d, "be48");
  EXPECT_EQ(d.last_error, 0);
  EXPECT_EQ(d.cursor_x, 256);
  EXPECT_EQ(d.cursor_y, 357);
  EXPECT_EQ(first_difference(after_arc, d.pixels), "");
}

TEST(CircleRule, RadiusIsClippedNotRejectedUpToTheLimit) {
  DisplayState d = graphics_display();
  set_viewport(d, 0, 0, 99, 99);
  draw_arc(d, at(0, 32767), 32767, 8);
  draw_arc(d, at(50, 50), 32767.4, 8);  // rounds to 32767
  EXPECT_EQ(d.last_error, 0);
  EXPECT_GT(count_colour(d, 0, 0, 99, 99, 8), 0);  // the top of the first circle passes through y = 0
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 8), count_colour(d, 0, 0, 99, 99, 8));
}

// ---------------------------------------------------------------------------
// The circle and arc rules held to their plainest reading: the circle's points from its equation, each point's
// direction from the centre by its angle (atan2), compared with the start and end angles. The drawing walks the
// circle and decides by integer tests; both must set the same pixels.

constexpr double full_turn = 6.283185307179586476925286766559;

double direction_angle(int64_t dx, int64_t dy) {
  double angle = std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
  return angle < 0 ? angle + full_turn : angle;
}

// The horizontal and vertical scales of an aspect, in 256ths: the longer axis keeps the radius.
std::pair<int64_t, int64_t> aspect_scales(const std::optional<double>& aspect) {
  const double a = aspect.value_or(1.0);
  if (a > 1) return {std::lround(256.0 / a), 256};
  return {256, std::lround(256.0 * a)};
}

// The whole number nearest the square root of n >= 0. No n lies half-way between two squares' roots: s^2 + s is
// the last whole number nearer s than s + 1.
int64_t nearest_root(int64_t n) {
  int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return n - s * s > s ? s + 1 : s;
}

// The points (u, v) of the first octant of a circle of radius r, from (0, r) to the diagonal, taken from the circle's
// equation rather than walked: in each column u, the row v nearest the circle, round(sqrt(r^2 - u^2)), for as long
// as u <= v. With their mirror images (v, u) they run on to (r, 0).
std::vector<std::pair<int64_t, int64_t>> first_octant(int r) {
  std::vector<std::pair<int64_t, int64_t>> points;
  const int64_t r2 = static_cast<int64_t>(r) * r;
  for (int64_t u = 0; u <= r; ++u) {
    const int64_t v = nearest_root(r2 - u * u);
    if (u > v) break;
    points.emplace_back(u, v);
  }
  return points;
}

Screen arc_by_angles(ScreenArea clip, int cx, int cy, int r, int colour, const ArcOptions& options) {
  Screen screen = blank_screen();
  const auto [horizontal, vertical] = aspect_scales(options.aspect);
  auto scaled = [](int64_t component, int64_t factor) { return (component * factor + 128) >> 8; };
  const bool whole = !options.start && !options.end;
  const double start = std::fabs(options.start.value_or(0.0)), end = std::fabs(options.end.value_or(full_turn));
  const bool through_zero = end < start;
  auto plot = [&](int64_t dx, int64_t dy) {
    const int64_t px = cx + dx, py = cy + dy;
    if (px < clip.left || px > clip.right || py < clip.top || py > clip.bottom) return;
    if (!whole) {
      const double angle = direction_angle(dx, dy);
      bool inside = through_zero ? (angle >= start || angle <= end) : (angle >= start && angle <= end);
      if (!inside && angle == 0 && end >= full_turn) inside = true;
      if (!inside) return;
    }
    screen[static_cast<size_t>(py * screen_width + px)] = static_cast<uint8_t>(colour);
  };
  auto plot_symmetric = [&](int64_t h, int64_t v) {
    const int64_t sh = scaled(h, horizontal), sv = scaled(v, vertical);
    plot(sh, -sv);
    plot(-sh, -sv);
    plot(sh, sv);
    plot(-sh, sv);
  };
  for (auto [u, v] : first_octant(r)) {
    plot_symmetric(u, v);
    plot_symmetric(v, u);
  }
  const double horizontal_radius = r * static_cast<double>(horizontal) / 256.0;
  const double vertical_radius = r * static_cast<double>(vertical) / 256.0;
  auto radius_to = [&](double angle) {
    const int ex = cx + static_cast<int>(std::lround(horizontal_radius * std::cos(angle)));
    const int ey = cy - static_cast<int>(std::lround(vertical_radius * std::sin(angle)));
    for (auto [x, y] : formula_line(cx, cy, ex, ey)) {
      if (contains(clip, x, y)) put(screen, x, y, colour);
    }
  };
  if (options.start && *options.start < 0) radius_to(start);
  if (options.end && *options.end < 0) radius_to(end);
  return screen;
}

struct ArcCase {
  ScreenArea viewport;
  int cx, cy, r;
  ArcOptions options;
};

std::string describe(const std::optional<double>& value) {
  if (!value) return "-";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", *value);
  return text;
}

std::string describe(const ArcCase& c) {
  return "centre (" + std::to_string(c.cx) + "," + std::to_string(c.cy) + "), radius " + std::to_string(c.r) +
         ", start " + describe(c.options.start) + ", end " + describe(c.options.end) + ", aspect " +
         describe(c.options.aspect) + ", viewport (" + std::to_string(c.viewport.left) + "," +
         std::to_string(c.viewport.top) + ")-(" + std::to_string(c.viewport.right) + "," +
         std::to_string(c.viewport.bottom) + ")";
}

// Draws the case through draw_arc and by angles; "" when both set the same pixels.
std::string arc_difference(const ArcCase& c) {
  DisplayState d = graphics_display();
  if (c.viewport.left != 0 || c.viewport.top != 0 || c.viewport.right != screen_width - 1 ||
      c.viewport.bottom != screen_height - 1) {
    set_viewport(d, c.viewport.left, c.viewport.top, c.viewport.right, c.viewport.bottom);
  }
  draw_arc(d, at(c.cx - c.viewport.left, c.cy - c.viewport.top), c.r, 9, c.options);
  if (d.last_error != 0) return "draw_arc rejected the call with error " + std::to_string(d.last_error);
  return first_difference(arc_by_angles(c.viewport, c.cx, c.cy, c.r, 9, c.options), d.pixels);
}

// The angle of one point of the circle, as the angle test computes it: an end that falls exactly on a point.
double angle_of_a_point(int r, const std::optional<double>& aspect, int which) {
  const auto [horizontal, vertical] = aspect_scales(aspect);
  // The point of the first octant numbered `which` (modulo the octant's length), in one of 8 mirror images.
  const std::vector<std::pair<int64_t, int64_t>> octant = first_octant(r);
  auto [pu, pv] = octant[static_cast<size_t>(which / 8) % octant.size()];
  const int image = which % 8;
  if (image & 4) std::swap(pu, pv);
  int64_t dx = (pu * horizontal + 128) >> 8, dy = (pv * vertical + 128) >> 8;
  if (image & 1) dx = -dx;
  if (image & 2) dy = -dy;
  return direction_angle(dx, dy);
}

TEST(CircleRule, ArcSetsTheSamePixelsAsTheAngleTest) {
  std::vector<ArcCase> cases;
  // Ends on the axes and the diagonals, just beside them, equal, missing, a full turn, negative.
  std::vector<double> boundaries;
  for (int k = 0; k <= 8; ++k) {
    const double angle = k == 8 ? full_turn : k * (pi / 4);
    boundaries.push_back(angle);
    if (k < 8) boundaries.push_back(std::nextafter(angle, 10.0));  // beyond a full turn is rejected
    if (k > 0) boundaries.push_back(std::nextafter(angle, -10.0));
  }
  const std::optional<double> aspects[] = {{}, 1.0, 0.5, 1.25, 2.0, 0.8, 1.0 / 600, 600.0, 0.003, 255.0};
  for (double a : boundaries)
    for (double b : {0.0, pi / 4, pi / 2, pi, 3 * pi / 2, full_turn, 0.3, 5.9})
      for (int sign : {1, -1})
        cases.push_back({whole_screen, 320, 240, 37, {sign * a, b, {}}}), cases.push_back({whole_screen, 320, 240, 37, {b, sign * a, {}}});
  for (const auto& aspect : aspects)
    for (int r : {0, 1, 2, 3, 5, 8, 37, 150})
      for (double a : {0.0, pi / 4, pi / 2, 1.0, 3.0, 4.0, 5.5, full_turn}) {
        cases.push_back({whole_screen, 300, 200, r, {a, a, aspect}});                  // equal ends
        cases.push_back({whole_screen, 300, 200, r, {a, std::fmod(a + 2, full_turn), aspect}});
        cases.push_back({whole_screen, 300, 200, r, {-a, {}, aspect}});
        cases.push_back({whole_screen, 300, 200, r, {{}, -a, aspect}});
      }
  // Ends exactly on the angle of one of the circle's points, and beside it.
  std::mt19937 random(20261222);
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int i = 0; i < 600; ++i) {
    const int r = i % 3 == 0 ? integer(0, 12) : integer(0, 220);
    std::optional<double> aspect;
    if (i % 4 == 1) aspect = uniform(0.2, 5.0);
    const double on_a_point = angle_of_a_point(r, aspect, integer(0, 100000));
    const double beside = i % 2 && on_a_point < full_turn ? std::nextafter(on_a_point, 10.0)
                          : on_a_point > 0             ? std::nextafter(on_a_point, -10.0)
                                                       : on_a_point;
    const double end = i % 3 == 2 ? beside : on_a_point, other = uniform(0, full_turn);
    ArcOptions options = i % 2 ? ArcOptions{end, other, aspect} : ArcOptions{other, end, aspect};
    cases.push_back({whole_screen, 320, 240, r, options});
  }
  // Seeded random arcs: centres on and off the screen, viewports, aspects, tiny to the largest radii.
  for (int i = 0; i < 1500; ++i) {
    ArcCase c{whole_screen, integer(-150, 790), integer(-150, 630), 0, {}};
    if (i % 3 == 0) {
      int x1 = integer(0, 639), x2 = integer(0, 639), y1 = integer(0, 479), y2 = integer(0, 479);
      if (x1 != x2 && y1 != y2) c.viewport = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    }
    const int size = integer(0, 99);
    c.r = size < 30 ? integer(0, 6) : size < 97 ? integer(7, 400) : integer(401, 32767);
    auto angle = [&]() -> std::optional<double> {
      const int kind = integer(0, 9);
      if (kind == 0) return std::nullopt;
      if (kind == 1) return integer(0, 8) * (pi / 4) * (integer(0, 1) ? 1 : -1);
      if (kind == 2) return integer(0, 1) ? full_turn : -full_turn;
      return uniform(-full_turn, full_turn);
    };
    c.options.start = angle();
    c.options.end = i % 7 == 0 ? c.options.start : angle();
    const int aspect_kind = integer(0, 5);
    if (aspect_kind == 1) c.options.aspect = uniform(0.05, 1.0);
    if (aspect_kind == 2) c.options.aspect = uniform(1.0, 20.0);
    if (aspect_kind == 3) c.options.aspect = 1.0;
    if (c.r > 400) {
      // Keep some of the largest circles' points on the screen: the centre a radius away from it.
      c.cx = integer(0, 1) ? -c.r + integer(0, 600) : integer(0, 639);
      c.cy = integer(0, 1) ? 240 : -c.r + integer(0, 450);
    }
    cases.push_back(c);
  }
  int failures = 0;
  for (const ArcCase& c : cases) {
    const std::string difference = arc_difference(c);
    if (difference.empty()) continue;
    ADD_FAILURE() << describe(c) << ": " << difference;
    if (++failures == 10) break;
  }
}

// ---------------------------------------------------------------------------
// Every rule at every edge of the viewport: a shape with pixels on the edge and one pixel beyond it, each compared,
// pixel for pixel, with its plainest reading clipped to the viewport.

constexpr ScreenArea clip_viewport{100, 120, 300, 260};

// A point given in screen pixels: absolute points are measured from the viewport's top-left corner.
Point screen_point(int x, int y) { return at(x - clip_viewport.left, y - clip_viewport.top); }

Screen expected_box(int x0, int y0, int x1, int y1, int colour, bool filled) {
  Screen s = blank_screen();
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
      const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
      if ((filled || edge) && contains(clip_viewport, x, y)) put(s, x, y, colour);
    }
  }
  return s;
}

struct ClipEdgeCase {
  std::string name;
  std::function<void(DisplayState&)> draw;
  std::function<Screen()> expected;
};

ClipEdgeCase line_case(const std::string& name, int x0, int y0, int x1, int y1) {
  return {"line " + name, [=](DisplayState& d) { draw_line(d, screen_point(x0, y0), screen_point(x1, y1), 9); },
          [=]() { return expected_line(x0, y0, x1, y1, 9, clip_viewport); }};
}

ClipEdgeCase box_case(const std::string& name, int x0, int y0, int x1, int y1, bool filled) {
  return {(filled ? "fill box " : "box ") + name,
          [=](DisplayState& d) {
            (filled ? fill_box : draw_box)(d, screen_point(x0, y0), screen_point(x1, y1), 10);
          },
          [=]() { return expected_box(x0, y0, x1, y1, 10, filled); }};
}

// A flood fill from (x, y) of the viewport after `walls` has drawn in colour 15.
ClipEdgeCase flood_case(const std::string& name, int x, int y, std::function<void(DisplayState&)> walls) {
  return {"flood fill " + name,
          [=](DisplayState& d) {
            walls(d);
            flood_fill(d, screen_point(x, y), 11, 15);
          },
          [=]() {
            DisplayState d = graphics_display();
            set_viewport(d, clip_viewport.left, clip_viewport.top, clip_viewport.right, clip_viewport.bottom);
            walls(d);
            return reference_fill(d.pixels, clip_viewport, x, y, 11, 15);
          }};
}

ClipEdgeCase arc_case(const std::string& name, int cx, int cy, int r, ArcOptions options = {}) {
  const bool whole = !options.start && !options.end;
  return {(whole ? "circle " : "arc ") + name,
          [=](DisplayState& d) { draw_arc(d, screen_point(cx, cy), r, 13, options); },
          [=]() { return arc_by_angles(clip_viewport, cx, cy, r, 13, options); }};
}

std::vector<ClipEdgeCase> clip_edge_cases() {
  const ScreenArea& v = clip_viewport;
  auto no_walls = [](DisplayState&) {};
  // A ring 3 pixels wide along the viewport's four edges, inside a box of walls.
  auto ring = [](DisplayState& d) { draw_box(d, screen_point(103, 123), screen_point(297, 257), 15); };
  // Corridors 1 to 3 pixels wide against the left and right edges, opening into the middle at their ends.
  auto corridors = [](DisplayState& d) {
    for (int x : {101, 103, 106, 294, 297, 299}) draw_line(d, screen_point(x, 125), screen_point(x, 255), 15);
  };
  // Corridors 3 pixels wide that end on the top edge and on the bottom edge, open at their other ends.
  auto upright_corridors = [v](DisplayState& d) {
    for (int x : {110, 114}) draw_line(d, screen_point(x, v.top), screen_point(x, 200), 15);
    for (int x : {120, 124}) draw_line(d, screen_point(x, 180), screen_point(x, v.bottom), 15);
  };
  // Border pixels two columns beyond the left and right edges, with corridors 3 pixels wide against those edges.
  auto border_beyond = [v](DisplayState& d) {
    reset_viewport(d);
    for (int x : {v.left - 2, v.right + 2}) draw_line(d, at(x, 0), at(x, screen_height - 1), 15);
    set_viewport(d, v.left, v.top, v.right, v.bottom);
    for (int x : {v.left + 3, v.right - 3}) draw_line(d, screen_point(x, 125), screen_point(x, 255), 15);
  };
  const double quarter = pi / 2;
  return {
      // The line: shallow and steep, across each edge, and ending one pixel beyond it; upright and level lines on
      // each edge and one pixel beyond it.
      line_case("shallow across the left edge", 90, 150, 200, 171),
      line_case("shallow across the right edge", 250, 150, 310, 175),
      line_case("shallow across the top edge", 150, 115, 260, 125),
      line_case("shallow across the bottom edge", 150, 255, 260, 266),
      line_case("steep across the left edge", 95, 150, 106, 250),
      line_case("steep across the right edge", 295, 150, 306, 250),
      line_case("steep across the top edge", 150, 110, 171, 200),
      line_case("steep across the bottom edge", 150, 200, 165, 270),
      line_case("shallow, one pixel beyond the left edge", v.left - 1, 140, 200, 160),
      line_case("shallow, one pixel beyond the right edge", 200, 140, v.right + 1, 160),
      line_case("steep, one pixel beyond the top edge", 200, v.top - 1, 210, 200),
      line_case("steep, one pixel beyond the bottom edge", 200, 200, 210, v.bottom + 1),
      line_case("rising, one pixel beyond the top edge", 150, 200, 250, v.top - 1),
      line_case("rising steeply, one pixel beyond the right edge", 200, 255, v.right + 1, 125),
      line_case("rising steeply, one pixel beyond the top edge", 200, 200, 210, v.top - 1),
      line_case("rising from one pixel beyond the bottom edge", 150, v.bottom + 1, 260, 250),
      line_case("rising steeply from one pixel beyond the bottom edge", 200, v.bottom + 1, 210, 150),
      line_case("upright on the left edge", v.left, 110, v.left, 270),
      line_case("upright beyond the left edge", v.left - 1, 110, v.left - 1, 270),
      line_case("upright on the right edge", v.right, 110, v.right, 270),
      line_case("upright beyond the right edge", v.right + 1, 110, v.right + 1, 270),
      line_case("upright to the top edge", 200, v.top, 200, 200),
      line_case("upright to the bottom edge", 200, 200, 200, v.bottom),
      line_case("level on the top edge", 90, v.top, 310, v.top),
      line_case("level beyond the top edge", 90, v.top - 1, 310, v.top - 1),
      line_case("level on the bottom edge", 90, v.bottom, 310, v.bottom),
      line_case("level beyond the bottom edge", 90, v.bottom + 1, 310, v.bottom + 1),
      // Boxes: on the four edges, one pixel beyond them, and across each.
      box_case("on the four edges", v.left, v.top, v.right, v.bottom, false),
      box_case("one pixel beyond the four edges", v.left - 1, v.top - 1, v.right + 1, v.bottom + 1, false),
      box_case("across the left and top edges", 90, 110, 150, 150, false),
      box_case("across the right and bottom edges", 250, 250, 310, 270, false),
      box_case("on the four edges", v.left, v.top, v.right, v.bottom, true),
      box_case("one pixel beyond the left and top edges", v.left - 1, v.top - 1, 150, 150, true),
      box_case("one pixel beyond the right and bottom edges", 250, 250, v.right + 1, v.bottom + 1, true),
      box_case("across all four edges", 50, 50, 400, 400, true),
      // The flood fill: up to every edge in wide runs, in a ring of narrow runs along the edges, in corridors against
      // the left and right edges, and from the corners.
      flood_case("of the empty viewport", 200, 190, no_walls),
      flood_case("from the top-left corner", v.left, v.top, no_walls),
      flood_case("from the bottom-right corner", v.right, v.bottom, no_walls),
      flood_case("of a ring along the edges", 101, 190, ring),
      flood_case("of the ring from its top", 200, v.top, ring),
      flood_case("of corridors against the left and right edges", 200, 190, corridors),
      flood_case("of the corridor on the left edge", v.left, 200, corridors),
      flood_case("of the corridor on the right edge", v.right, 200, corridors),
      flood_case("of corridors ending on the top and bottom edges", 200, 230, upright_corridors),
      flood_case("with border beyond the left and right edges", 200, 190, border_beyond),
      // The circle: its axis point on each edge and one pixel beyond it, and across all four edges.
      arc_case("with its left point on the left edge", v.left + 50, 190, 50),
      arc_case("with its left point beyond the left edge", v.left + 49, 190, 50),
      arc_case("with its right point on the right edge", v.right - 50, 190, 50),
      arc_case("with its right point beyond the right edge", v.right - 49, 190, 50),
      arc_case("with its top point on the top edge", 200, v.top + 50, 50),
      arc_case("with its top point beyond the top edge", 200, v.top + 49, 50),
      arc_case("with its bottom point on the bottom edge", 200, v.bottom - 50, 50),
      arc_case("with its bottom point beyond the bottom edge", 200, v.bottom - 49, 50),
      arc_case("across all four edges", 200, 190, 110),
      // Arcs: the axis points alone on each edge and beyond it, and arcs whose runs cross the edges.
      arc_case("round its left point on the left edge", v.left + 50, 190, 50, {2 * quarter - 0.2, 2 * quarter + 0.2, {}}),
      arc_case("round its left point beyond the left edge", v.left + 49, 190, 50,
               {2 * quarter - 0.2, 2 * quarter + 0.2, {}}),
      arc_case("round its right point on the right edge", v.right - 50, 190, 50, {4 * quarter - 0.2, 0.2, {}}),
      arc_case("round its right point beyond the right edge", v.right - 49, 190, 50, {4 * quarter - 0.2, 0.2, {}}),
      arc_case("round its top point on the top edge", 200, v.top + 50, 50, {quarter - 0.2, quarter + 0.2, {}}),
      arc_case("round its top point beyond the top edge", 200, v.top + 49, 50, {quarter - 0.2, quarter + 0.2, {}}),
      arc_case("round its bottom point on the bottom edge", 200, v.bottom - 50, 50,
               {3 * quarter - 0.2, 3 * quarter + 0.2, {}}),
      arc_case("round its bottom point beyond the bottom edge", 200, v.bottom - 49, 50,
               {3 * quarter - 0.2, 3 * quarter + 0.2, {}}),
      arc_case("its axis points alone on the four edges", 200, 190, 70, {0, 0, {}}),
      arc_case("across the top, left and right edges", 200, 190, 110, {0.3, 2.8, {}}),
      arc_case("across the bottom edge, through zero", 200, 190, 110, {3.5, 0.4, {}}),
      arc_case("flattened across the left and right edges", 200, 190, 120, {2.0, 5.5, 0.5}),
      arc_case("upright across the top and bottom edges", 200, 190, 90, {0.1, 3.0, 2.0}),
      // A circle whose runs end exactly on an edge and one pixel beyond it, at 45 degrees.
      arc_case("with its diagonal points on the left and top edges", 135, 155, 49, {1.0, 3.0, {}}),
      arc_case("with its diagonal points beyond the right and bottom edges", 265, 225, 50, {3.3, 6.2, {}}),
  };
}

TEST(ClipEdges, EveryRuleStopsExactlyAtEveryEdgeOfTheViewport) {
  for (const ClipEdgeCase& c : clip_edge_cases()) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    set_viewport(d, clip_viewport.left, clip_viewport.top, clip_viewport.right, clip_viewport.bottom);
    c.draw(d);
    EXPECT_EQ(first_difference(c.expected(), d.pixels), "");
  }
}

// ---------------------------------------------------------------------------
// The operations' effect on the graphics cursor and the pen colour

TEST(DrawingState, CursorAndPenAfterEachOperation) {
  struct Case {
    const char* name;
    std::function<void(DisplayState&)> draw;
    int cursor_x, cursor_y, pen;
    int probe_x, probe_y, probe_colour;  // one pixel the operation sets
  };
  const Case cases[] = {
      {"plot_point in the foreground colour", [](DisplayState& d) { plot_point(d, at(10, 20)); }, 10, 20, 3, 10, 20,
       3},
      {"plot_point with colour 16", [](DisplayState& d) { plot_point(d, at(11, 21), 16); }, 11, 21, 15, 11, 21, 15},
      {"plot_point relative", [](DisplayState& d) { plot_point(d, step(-5, 7), 1); }, 95, 57, 1, 95, 57, 1},
      {"draw_line, second end relative to the first",
       [](DisplayState& d) { draw_line(d, at(5, 5), step(10, 0), 6); }, 15, 5, 6, 15, 5, 6},
      {"draw_line from the cursor", [](DisplayState& d) { draw_line(d, step(0, 0), at(120, 50), 20); }, 120, 50, 15,
       110, 50, 15},
      {"draw_box", [](DisplayState& d) { draw_box(d, at(100, 100), step(-20, -10), 2); }, 80, 90, 2, 90, 100, 2},
      {"fill_box", [](DisplayState& d) { fill_box(d, at(50, 60), at(60, 70)); }, 60, 70, 3, 55, 65, 3},
      {"flood_fill with the border left out", [](DisplayState& d) { flood_fill(d, at(300, 300), 9); }, 300, 300, 9,
       0, 0, 9},
      {"flood_fill with fill 20", [](DisplayState& d) { flood_fill(d, at(300, 300), 20, 4); }, 300, 300, 15, 639,
       479, 15},
      {"flood_fill in the foreground colour", [](DisplayState& d) { flood_fill(d, at(300, 300)); }, 300, 300, 3, 5,
       5, 3},
      {"draw_arc", [](DisplayState& d) { draw_arc(d, at(200, 200), 5, 12); }, 200, 200, 12, 205, 200, 12},
      {"draw_arc outside the screen", [](DisplayState& d) { draw_arc(d, at(-900, 2000), 5, 12); }, -900, 2000, 12,
       -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    set_text_colour(d, 3);
    d.cursor_x = 100;
    d.cursor_y = 50;
    d.macro.fraction_x = 17;
    d.macro.fraction_y = 200;
    c.draw(d);
    EXPECT_EQ(d.last_error, 0);
    EXPECT_EQ(d.cursor_x, c.cursor_x);
    EXPECT_EQ(d.cursor_y, c.cursor_y);
    EXPECT_EQ(d.pen_colour, c.pen);
    EXPECT_EQ(d.text_colour, 3);
    EXPECT_EQ(d.macro.fraction_x, 128);
    EXPECT_EQ(d.macro.fraction_y, 128);
    if (c.probe_x >= 0) {
      EXPECT_EQ(colour_at(d, c.probe_x, c.probe_y), c.probe_colour);
    } else {
      EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 0), screen_width * screen_height);
    }
  }
}

TEST(DrawingState, PlotOutsideTheViewportMovesTheCursorOnly) {
  DisplayState d = graphics_display();
  set_viewport(d, 0, 56, 639, 424);
  plot_point(d, at(10, -20), 14);  // screen (10,36): in the header band
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 14), 0);
  EXPECT_EQ(d.cursor_x, 10);
  EXPECT_EQ(d.cursor_y, 36);
  plot_point(d, step(0, 30), 14);  // relative to the point outside
  EXPECT_EQ(colour_at(d, 10, 66), 14);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 14), 1);
}

// ---------------------------------------------------------------------------
// Rejected calls

TEST(DrawingErrors, RejectedCallsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(DisplayState&)> draw;
    int error;
    bool text_mode = false;
  };
  const Case cases[] = {
      {"negative radius", [](DisplayState& d) { draw_arc(d, at(100, 100), -1, 4); }, illegal_function_call},
      {"radius 32768", [](DisplayState& d) { draw_arc(d, at(100, 100), 32768, 4); }, overflow},
      {"radius rounding up to 32768", [](DisplayState& d) { draw_arc(d, at(100, 100), 32767.5, 4); }, overflow},
      {"radius not a number", [](DisplayState& d) { draw_arc(d, at(100, 100), std::nan(""), 4); },
       illegal_function_call},
      {"start angle 7.0", [](DisplayState& d) { draw_arc(d, at(100, 100), 10, 4, {7.0, {}, {}}); },
       illegal_function_call},
      {"end angle -7.0", [](DisplayState& d) { draw_arc(d, at(100, 100), 10, 4, {{}, -7.0, {}}); },
       illegal_function_call},
      {"aspect 0", [](DisplayState& d) { draw_arc(d, at(100, 100), 10, 4, {{}, {}, 0.0}); }, illegal_function_call},
      {"negative aspect", [](DisplayState& d) { draw_arc(d, at(100, 100), 10, 4, {{}, {}, -1.0}); },
       illegal_function_call},
      {"plot_point colour -2", [](DisplayState& d) { plot_point(d, at(10, 10), -2); }, illegal_function_call},
      {"draw_line colour -2", [](DisplayState& d) { draw_line(d, at(10, 10), at(20, 20), -2); },
       illegal_function_call},
      {"draw_box colour -2", [](DisplayState& d) { draw_box(d, at(10, 10), at(20, 20), -2); },
       illegal_function_call},
      {"fill_box colour -2", [](DisplayState& d) { fill_box(d, at(10, 10), at(20, 20), -2); },
       illegal_function_call},
      {"flood_fill fill -2", [](DisplayState& d) { flood_fill(d, at(10, 10), -2); }, illegal_function_call},
      {"flood_fill border -2", [](DisplayState& d) { flood_fill(d, at(10, 10), 4, -2); }, illegal_function_call},
      {"draw_arc colour -2", [](DisplayState& d) { draw_arc(d, at(100, 100), 10, -2); }, illegal_function_call},
      {"line end beyond 16 bits", [](DisplayState& d) { draw_line(d, at(10, 10), step(40000, 0), 4); }, overflow},
      {"plot_point in text mode", [](DisplayState& d) { plot_point(d, at(10, 10), 4); }, illegal_function_call,
       true},
      {"draw_line in text mode", [](DisplayState& d) { draw_line(d, at(10, 10), at(20, 20), 4); },
       illegal_function_call, true},
      {"draw_box in text mode", [](DisplayState& d) { draw_box(d, at(10, 10), at(20, 20), 4); },
       illegal_function_call, true},
      {"fill_box in text mode", [](DisplayState& d) { fill_box(d, at(10, 10), at(20, 20), 4); },
       illegal_function_call, true},
      {"flood_fill in text mode", [](DisplayState& d) { flood_fill(d, at(10, 10), 4); }, illegal_function_call,
       true},
      {"draw_arc in text mode", [](DisplayState& d) { draw_arc(d, at(100, 100), 10, 4); }, illegal_function_call,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    draw_line(d, at(0, 0), at(300, 200), 7);
    plot_point(d, at(40, 30), 2);
    if (c.text_mode) set_screen_mode(d, text_mode);
    d.macro.fraction_x = 9;
    d.last_error = 0;
    const DisplayState before = d;
    c.draw(d);
    EXPECT_EQ(d.last_error, c.error);
    EXPECT_EQ(first_difference(before.pixels, d.pixels), "");
    for (size_t i = 0; i < d.cells.size(); ++i) {
      ASSERT_EQ(d.cells[i].character, before.cells[i].character) << "cell " << i;
      ASSERT_EQ(d.cells[i].attribute, before.cells[i].attribute) << "cell " << i;
    }
    EXPECT_EQ(d.cursor_x, before.cursor_x);
    EXPECT_EQ(d.cursor_y, before.cursor_y);
    EXPECT_EQ(d.pen_colour, before.pen_colour);
    EXPECT_EQ(d.macro.fraction_x, 9);
  }
}

TEST(DrawingErrors, FailureEndsTheRunWhenErrorsAreNotSkipped) {
  DisplayState d = graphics_display();
  d.skip_errors = false;
  EXPECT_THROW(draw_arc(d, at(100, 100), -3, 4), RunStopped);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 0), screen_width * screen_height);
  d.fill_store_limit = 1;
  comb_walls(d.pixels);
  try {
    flood_fill(d, at(2, 240), 14, wall);
    ADD_FAILURE() << "the fill did not fail";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.error_code, out_of_memory);
  }
  EXPECT_EQ(d.pen_colour, 14);  // set before the error was reported
  EXPECT_GT(count_colour(d, 0, 0, 639, 479, 14), 0);
}

// A host is told of the stop first, with its reason and error, and may end the run itself; one that returns
// leaves the stop to be thrown. Under the error-skipping policy it is never told.
TEST(DrawingErrors, HostHearsOfTheStopBeforeItIsThrown) {
  std::vector<std::pair<RunEnding, int>> stops;
  ScriptedHost host([](HostWait&) { return WaitReply{}; },
                    [&stops](RunEnding ending, int error_code) { stops.push_back({ending, error_code}); });
  DisplayState d = graphics_display();
  d.host = &host;
  d.skip_errors = true;
  draw_arc(d, at(100, 100), -3, 4);
  EXPECT_TRUE(stops.empty());
  d.skip_errors = false;
  try {
    draw_arc(d, at(100, 100), -3, 4);
    ADD_FAILURE() << "the arc did not fail";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.ending, RunEnding::fatal_error);
    EXPECT_EQ(stop.error_code, illegal_function_call);
  }
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].first, RunEnding::fatal_error);
  EXPECT_EQ(stops[0].second, illegal_function_call);
}

}  // namespace
