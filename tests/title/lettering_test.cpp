// The block lettering of the title page, looked at as pictures: each glyph's fill stays inside its glyph,
// is bounded only by the outline colour, the counters stay enclosed, the slanted words lean one pixel per
// row, and the name keeps to its two lines with evenly spaced glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "title/block_lettering.h"

namespace {

struct Box {
  int x1, y1, x2, y2;
};

bool contains(const Box& b, int x, int y) { return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2; }

std::string describe(const Box& b) {
  std::ostringstream out;
  out << "(" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ")";
  return out.str();
}

std::string describe(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

struct Pixel {
  int x, y;
};

// The 4-connected region around (x, y) of the pixels whose colour passes `member`.
std::vector<Pixel> region(const DisplayState& d, int x, int y, const std::function<bool(int)>& member) {
  std::vector<Pixel> found;
  if (!member(colour_at(d, x, y))) return found;
  std::vector<bool> seen(d.pixels.size(), false);
  std::vector<Pixel> pending{{x, y}};
  seen[y * screen_width + x] = true;
  while (!pending.empty()) {
    Pixel p = pending.back();
    pending.pop_back();
    found.push_back(p);
    const Pixel next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
    for (Pixel q : next) {
      if (q.x < 0 || q.x >= screen_width || q.y < 0 || q.y >= screen_height) continue;
      size_t i = q.y * screen_width + q.x;
      if (seen[i] || !member(d.pixels[i])) continue;
      seen[i] = true;
      pending.push_back(q);
    }
  }
  return found;
}

std::vector<Pixel> fill_region(const DisplayState& d, int x, int y, int fill) {
  return region(d, x, y, [fill](int c) { return c == fill; });
}

// Box of the pixels of a region and of the pixels that border it.
Box bordered_extent(const std::vector<Pixel>& pixels) {
  Box b{screen_width, screen_height, -1, -1};
  for (Pixel p : pixels) {
    b.x1 = std::min(b.x1, p.x - 1);
    b.y1 = std::min(b.y1, p.y - 1);
    b.x2 = std::max(b.x2, p.x + 1);
    b.y2 = std::max(b.y2, p.y + 1);
  }
  return b;
}

// A glyph's fill is a region of the fill colour inside the glyph's box, bordered only by the outline colour,
// and the outline around it lies inside the box too. Returns the region.
std::vector<Pixel> expect_filled_glyph(const DisplayState& d, const Box& box, Pixel fill_point, int fill, int outline) {
  EXPECT_EQ(colour_at(d, fill_point.x, fill_point.y), fill) << "fill point " << describe(fill_point.x, fill_point.y);
  std::vector<Pixel> inside = fill_region(d, fill_point.x, fill_point.y, fill);
  for (Pixel p : inside) {
    if (!contains(box, p.x, p.y)) {
      ADD_FAILURE() << "the fill leaks to " << describe(p.x, p.y) << ", outside " << describe(box);
      return inside;
    }
    const Pixel next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
    for (Pixel q : next) {
      int c = colour_at(d, q.x, q.y);
      if (c == fill) continue;
      if (c != outline || !contains(box, q.x, q.y)) {
        ADD_FAILURE() << "the fill at " << describe(p.x, p.y) << " borders colour " << c << " at "
                      << describe(q.x, q.y) << " (box " << describe(box) << ")";
        return inside;
      }
    }
  }
  return inside;
}

// Regions of colours other than the fill and outline colours that lie wholly inside the box: the counters.
std::vector<std::vector<Pixel>> enclosed_regions(const DisplayState& d, const Box& box, int fill, int outline) {
  std::vector<bool> seen(d.pixels.size(), false);
  std::vector<std::vector<Pixel>> enclosed;
  for (int y = box.y1; y <= box.y2; ++y)
    for (int x = box.x1; x <= box.x2; ++x) {
      int c = colour_at(d, x, y);
      if (c == fill || c == outline || seen[y * screen_width + x]) continue;
      std::vector<Pixel> part = region(d, x, y, [&](int k) { return k != fill && k != outline; });
      bool inside = true;
      for (Pixel p : part) {
        seen[p.y * screen_width + p.x] = true;
        inside = inside && contains(box, p.x, p.y);
      }
      if (inside) enclosed.push_back(part);
    }
  return enclosed;
}

// The first pixel of the counters whose colour is not one of the allowed ones.
std::string first_counter_pixel_not(const DisplayState& d, const std::vector<std::vector<Pixel>>& counters,
                                    int colour, int or_colour) {
  for (const auto& counter : counters)
    for (Pixel p : counter)
      if (colour_at(d, p.x, p.y) != colour && colour_at(d, p.x, p.y) != or_colour)
        return "counter pixel " + describe(p.x, p.y) + " has colour " + std::to_string(colour_at(d, p.x, p.y));
  return "";
}

// The first pixel that changed outside every box, or that changed to a colour other than the word's two.
std::string first_stray_change(const std::vector<uint8_t>& before, const DisplayState& d, const std::vector<Box>& boxes,
                               int fill, int outline) {
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) {
      int c = colour_at(d, x, y);
      if (c == before[y * screen_width + x]) continue;
      bool in_a_box = false;
      for (const Box& b : boxes) in_a_box = in_a_box || contains(b, x, y);
      if (!in_a_box || (c != fill && c != outline))
        return "pixel " + describe(x, y) + " became colour " + std::to_string(c);
    }
  return "";
}

// Changed pixels of the fill colour that belong to none of the glyphs' fills.
std::string first_stray_fill(const std::vector<uint8_t>& before, const DisplayState& d,
                             const std::vector<std::vector<Pixel>>& fills, int fill) {
  std::vector<bool> known(d.pixels.size(), false);
  for (const auto& f : fills)
    for (Pixel p : f) known[p.y * screen_width + p.x] = true;
  for (size_t i = 0; i < d.pixels.size(); ++i)
    if (d.pixels[i] == fill && before[i] != fill && !known[i])
      return "fill colour at " + describe(int(i % screen_width), int(i / screen_width)) + " outside every glyph";
  return "";
}

struct Glyph {
  const char* name;
  Box box;
  Pixel fill_point;
  int counters;
};

const std::vector<Glyph> the_glyphs = {
    {"T", {18, 24, 60, 46}, {30, 26}, 0},
    {"H", {46, 24, 96, 46}, {70, 26}, 0},
    {"E", {82, 24, 136, 46}, {105, 27}, 0},
};
const Box the_bar{18, 48, 118, 52};

const std::vector<Glyph> canadian_glyphs = {
    {"C", {148, 22, 200, 50}, {170, 24}, 0},  {"A", {192, 22, 248, 50}, {221, 24}, 1},
    {"N", {231, 24, 311, 52}, {237, 50}, 0},  {"A", {291, 24, 347, 52}, {320, 26}, 1},
    {"D", {332, 24, 392, 52}, {362, 26}, 1},  {"I", {378, 24, 414, 52}, {408, 26}, 0},
    {"A", {396, 24, 452, 52}, {425, 26}, 1},  {"N", {437, 24, 517, 52}, {443, 50}, 0},
};

// The white sheet in its blue frame, with a red block where the leaf stands, and the viewport reset as the
// page leaves it before its lettering.
class Lettering : public testing::Test {
 protected:
  DisplayState d = graphics_display();

  void SetUp() override {
    plot_point(d, at(8, 0), 9);
    draw_macro(d, "r623 f8 d443 g8 l623 h8 u443 e8");
    draw_macro(d, "bd12 br8 r608 f4 d427 g4 l608 h4 u427 e4");
    flood_fill(d, at(20, 4), 1, 9);
    flood_fill(d, at(30, 30), 15, 9);
    fill_box(d, at(230, 120), at(410, 349), 4);
    set_viewport(d, 8, 12, 632, 446);
    reset_viewport(d);
  }

  // Checks one word: every glyph filled inside its box and bounded by the outline, its outline spanning the
  // box's rows, its counters enclosed, and nothing else changed.
  void expect_word(const std::vector<uint8_t>& before, const std::vector<Glyph>& glyphs, int fill, int outline,
                   std::vector<Box> boxes) {
    std::vector<std::vector<Pixel>> fills;
    for (const Glyph& g : glyphs) {
      SCOPED_TRACE(std::string("glyph ") + g.name + " " + describe(g.box));
      fills.push_back(expect_filled_glyph(d, g.box, g.fill_point, fill, outline));
      Box drawn = bordered_extent(fills.back());
      EXPECT_EQ(drawn.y1, g.box.y1) << "top row";
      EXPECT_EQ(drawn.y2, g.box.y2) << "bottom row";
      EXPECT_EQ(enclosed_regions(d, g.box, fill, outline).size(), size_t(g.counters)) << "counters";
      boxes.push_back(g.box);
    }
    EXPECT_EQ(first_stray_fill(before, d, fills, fill), "");
    EXPECT_EQ(first_stray_change(before, d, boxes, fill, outline), "");
  }
};

TEST_F(Lettering, TheGlyphsAndBarAreFilledInsideTheirBoxes) {
  std::vector<uint8_t> before = d.pixels;
  draw_the_lettering(d);
  std::vector<Glyph> glyphs = the_glyphs;
  glyphs.push_back({"bar", the_bar, {20, 50}, 0});
  expect_word(before, glyphs, 10, 4, {});
}

TEST_F(Lettering, TheBarIsARedOutlinedGreenStripClearOfTheGlyphs) {
  std::vector<uint8_t> before = d.pixels;
  draw_the_lettering(d);
  std::vector<uint8_t> expected = before;
  for (int y = the_bar.y1; y <= the_bar.y2; ++y)
    for (int x = the_bar.x1; x <= the_bar.x2; ++x) {
      bool edge = x == the_bar.x1 || x == the_bar.x2 || y == the_bar.y1 || y == the_bar.y2;
      expected[y * screen_width + x] = edge ? 4 : 10;
    }
  // From row 47 down, only the bar differs from the sheet; the glyphs reach row 46.
  std::vector<uint8_t> lower = d.pixels;
  for (int i = 0; i < 47 * screen_width; ++i) lower[i] = expected[i];
  EXPECT_EQ(first_difference(expected, lower), "");
  EXPECT_GT(count_colour(d, 0, 46, 639, 46, 4), 0);
  EXPECT_EQ(count_colour(d, 0, 47, 639, 47, 4) + count_colour(d, 0, 47, 639, 47, 10), 0);
}

TEST_F(Lettering, CanadianGlyphsAreFilledInsideTheirBoxesAroundWhiteCounters) {
  draw_the_lettering(d);
  std::vector<uint8_t> before = d.pixels;
  draw_canadian_lettering(d);
  expect_word(before, canadian_glyphs, 4, 10, {});
}

TEST_F(Lettering, CountersOfAAndDStayWhite) {
  draw_the_lettering(d);
  draw_canadian_lettering(d);
  for (const Glyph& g : canadian_glyphs) {
    SCOPED_TRACE(std::string("glyph ") + g.name + " " + describe(g.box));
    std::vector<std::vector<Pixel>> counters = enclosed_regions(d, g.box, 4, 10);
    EXPECT_EQ(counters.size(), size_t(g.counters));
    EXPECT_EQ(first_counter_pixel_not(d, counters, 15, 15), "");
  }
}

TEST_F(Lettering, SlantedStemsLeanOnePixelPerRow) {
  draw_the_lettering(d);
  draw_canadian_lettering(d);
  struct Stem {
    const char* name;
    Pixel fill_point;
    int fill;
  };
  // Glyphs whose left side is one straight stem from top to bottom.
  const Stem stems[] = {{"H", {70, 26}, 10},  {"E", {105, 27}, 10}, {"A", {221, 24}, 4},
                        {"N", {237, 50}, 4},  {"D", {362, 26}, 4},  {"I", {408, 26}, 4}};
  for (const Stem& s : stems) {
    SCOPED_TRACE(std::string("glyph ") + s.name);
    std::vector<Pixel> fill = fill_region(d, s.fill_point.x, s.fill_point.y, s.fill);
    Box extent = bordered_extent(fill);
    std::vector<int> leftmost(screen_height, screen_width);
    for (Pixel p : fill) leftmost[p.y] = std::min(leftmost[p.y], p.x);
    for (int y = extent.y1 + 1; y < extent.y2 - 1; ++y) {
      EXPECT_EQ(leftmost[y] - leftmost[y + 1], 1) << "rows " << y << " and " << y + 1;
      EXPECT_EQ(colour_at(d, leftmost[y] - 1, y), s.fill == 10 ? 4 : 10) << "outline left of row " << y;
    }
    EXPECT_GE(extent.y2 - extent.y1, 22);
  }
}

// The glyphs of one line of the name, found as runs of columns that the line changed.
std::vector<Box> glyph_columns(const std::vector<uint8_t>& before, const DisplayState& d, int top, int bottom) {
  std::vector<Box> glyphs;
  for (int x = 0; x < screen_width; ++x) {
    bool changed = false;
    for (int y = top; y <= bottom && !changed; ++y)
      changed = d.pixels[y * screen_width + x] != before[y * screen_width + x];
    if (!changed) continue;
    if (!glyphs.empty() && glyphs.back().x2 == x - 1)
      glyphs.back().x2 = x;
    else
      glyphs.push_back({x, top, x, bottom});
  }
  return glyphs;
}

struct NameLine {
  const char* letters;
  Box extent;
  std::vector<int> counters;  // per glyph
};

const NameLine name_lines[] = {
    {"TORVAL-", {32, 88, 440, 152}, {0, 1, 1, 0, 1, 0, 0}},
    {"QUINE", {112, 174, 530, 238}, {1, 0, 0, 0, 0}},
};

TEST_F(Lettering, NameLinesKeepToTheirExtents) {
  std::vector<uint8_t> before = d.pixels;
  draw_name_lettering(d);
  const Box last_glyph{482, 202, 530, 238};
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) {
      int c = colour_at(d, x, y);
      if (c == before[y * screen_width + x]) continue;
      bool allowed = c == 12 || c == 9 || (c == 1 && contains(last_glyph, x, y));
      ASSERT_TRUE(allowed) << describe(x, y) << " became colour " << c;
    }
  for (const NameLine& line : name_lines) {
    SCOPED_TRACE(line.letters);
    Box changed{screen_width, screen_height, -1, -1};
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x)
        if (d.pixels[y * screen_width + x] != before[y * screen_width + x] && contains(line.extent, x, y)) {
          changed.x1 = std::min(changed.x1, x);
          changed.y1 = std::min(changed.y1, y);
          changed.x2 = std::max(changed.x2, x);
          changed.y2 = std::max(changed.y2, y);
        }
    EXPECT_EQ(describe(changed), describe(line.extent));
  }
  // Nothing changes between or around the lines.
  std::vector<uint8_t> outside = d.pixels;
  for (const NameLine& line : name_lines)
    for (int y = line.extent.y1; y <= line.extent.y2; ++y)
      for (int x = line.extent.x1; x <= line.extent.x2; ++x)
        outside[y * screen_width + x] = before[y * screen_width + x];
  EXPECT_EQ(first_difference(before, outside), "");
  EXPECT_EQ(d.macro.macro_scale, 3);
}

TEST_F(Lettering, NameGlyphsAreSpacedFilledAndHoldTheirCounters) {
  std::vector<uint8_t> before = d.pixels;
  draw_name_lettering(d);
  std::vector<std::vector<Pixel>> fills;
  for (const NameLine& line : name_lines) {
    SCOPED_TRACE(line.letters);
    std::vector<Box> glyphs = glyph_columns(before, d, line.extent.y1, line.extent.y2);
    ASSERT_EQ(glyphs.size(), line.counters.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      Box& g = glyphs[i];
      SCOPED_TRACE(std::string("glyph ") + line.letters[i] + " " + describe(g));
      if (i > 0) {
        int gap = g.x1 - glyphs[i - 1].x2;
        EXPECT_TRUE(gap >= 6 && gap <= 12) << "gap " << gap;
      }
      bool last = &line == &name_lines[1] && i + 1 == glyphs.size();
      int fill = last ? 1 : 9;
      // The glyph's own fill: one region, started somewhere inside it.
      int regions = 0;
      std::vector<bool> seen(d.pixels.size(), false);
      for (int y = g.y1; y <= g.y2; ++y)
        for (int x = g.x1; x <= g.x2; ++x)
          if (colour_at(d, x, y) == fill && !seen[y * screen_width + x]) {
            ++regions;
            fills.push_back(expect_filled_glyph(d, g, {x, y}, fill, 12));
            for (Pixel p : fills.back()) seen[p.y * screen_width + p.x] = true;
          }
      EXPECT_EQ(regions, 1);
      std::vector<std::vector<Pixel>> counters = enclosed_regions(d, g, fill, 12);
      EXPECT_EQ(counters.size(), size_t(line.counters[i])) << "counters";
      EXPECT_EQ(first_counter_pixel_not(d, counters, 15, 4), "");
      if (last) {
        Box drawn = bordered_extent(fills.back());
        EXPECT_EQ(describe(drawn), describe(Box{482, 202, 530, 238}));
      } else if (line.letters[i] == '-') {
        EXPECT_EQ(bordered_extent(fills.back()).y1, 110);
        EXPECT_EQ(bordered_extent(fills.back()).y2, 122);
      } else {
        EXPECT_EQ(bordered_extent(fills.back()).y1, line.extent.y1);
        EXPECT_EQ(bordered_extent(fills.back()).y2, line.extent.y2);
      }
    }
  }
  EXPECT_EQ(first_stray_fill(before, d, fills, 9), "");
  EXPECT_EQ(first_stray_fill(before, d, fills, 1), "");
}

TEST_F(Lettering, NameFillsPaintOverTheLeafInsideTheGlyphs) {
  std::vector<uint8_t> before = d.pixels;
  draw_name_lettering(d);
  const Box leaf{230, 120, 410, 349};
  int over_leaf = 0;
  for (int y = leaf.y1; y <= leaf.y2; ++y)
    for (int x = leaf.x1; x <= leaf.x2; ++x) {
      int c = colour_at(d, x, y);
      if (c != 9) continue;
      ++over_leaf;
      // A fill pixel never stands next to the red it replaced: only the outline bounds it.
      const Pixel next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (Pixel q : next)
        ASSERT_TRUE(colour_at(d, q.x, q.y) == 9 || colour_at(d, q.x, q.y) == 12)
            << describe(x, y) << " borders colour " << colour_at(d, q.x, q.y) << " at " << describe(q.x, q.y);
    }
  EXPECT_GT(over_leaf, 1000);
  // The red outside the glyphs stays: the leaf's middle below the name and between the lines.
  EXPECT_EQ(colour_at(d, 320, 300), 4);
  EXPECT_EQ(count_colour(d, 230, 153, 410, 173, 4), 181 * 21);
}

TEST_F(Lettering, WordsDrawnInPageOrderEachChangeOnlyTheirOwnRows) {
  std::vector<uint8_t> start = d.pixels;
  draw_the_lettering(d);
  std::vector<uint8_t> after_the = d.pixels;
  draw_canadian_lettering(d);
  std::vector<uint8_t> after_canadian = d.pixels;
  draw_name_lettering(d);
  struct Step {
    const char* word;
    const std::vector<uint8_t>* from;
    const std::vector<uint8_t>* to;
    int top, bottom;
  };
  const std::vector<uint8_t>& end = d.pixels;
  const Step steps[] = {{"THE", &start, &after_the, 24, 52},
                        {"CANADIAN", &after_the, &after_canadian, 22, 52},
                        {"name", &after_canadian, &end, 88, 238}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.word);
    std::vector<uint8_t> rest = *s.to;
    for (int i = s.top * screen_width; i < (s.bottom + 1) * screen_width; ++i) rest[i] = (*s.from)[i];
    EXPECT_EQ(first_difference(*s.from, rest), "");
  }
}

}  // namespace
