// The screen writer: what its writes clip to, and the rows each write and each operation marks as changed for
// the host, forgotten once the host has shown them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "display/glyph_masks.h"
#include "display/screen_writer.h"
#include "support/test_support.h"

namespace {

constexpr RowRange no_rows = {screen_height, -1};

std::string rows_text(const RowRange& r) {
  return r.top > r.bottom ? "no rows" : std::to_string(r.top) + ".." + std::to_string(r.bottom);
}

bool same_rows(const RowRange& a, const RowRange& b) {
  return (a.top > a.bottom && b.top > b.bottom) || (a.top == b.top && a.bottom == b.bottom);
}

// A graphics screen where no pixel is black and every row differs from its neighbours, shown.
DisplayState patterned_graphics() {
  DisplayState d = graphics_display();
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) d.pixels[y * screen_width + x] = static_cast<uint8_t>((x + 3 * y) % 15 + 1);
  screen_shown(d);
  return d;
}

// A text screen whose cells all differ from a blank, shown.
DisplayState patterned_text() {
  DisplayState d;
  d.skip_errors = true;
  set_screen_mode(d, text_mode);
  for (size_t i = 0; i < d.cells.size(); ++i) d.cells[i] = {static_cast<uint8_t>('a' + i % 26), 0x1e};
  screen_shown(d);
  return d;
}

// The pixel rows where two graphics screens differ: the first and the last.
RowRange differing_pixel_rows(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  RowRange r = no_rows;
  for (int y = 0; y < screen_height; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y) * screen_width;
    if (std::equal(a.begin() + row, a.begin() + row + screen_width, b.begin() + row)) continue;
    r = {std::min(r.top, y), std::max(r.bottom, y)};
  }
  return r;
}

// The pixel rows that show the text rows where two text screens differ.
RowRange differing_text_rows(const DisplayState& a, const DisplayState& b) {
  RowRange r = no_rows;
  for (int row = 0; row < text_mode_rows; ++row)
    for (int column = 0; column < text_columns; ++column) {
      const TextCell &x = a.cells[row * text_columns + column], &y = b.cells[row * text_columns + column];
      if (x.character == y.character && x.attribute == y.attribute) continue;
      r = {std::min(r.top, row * cell_height), std::max(r.bottom, row * cell_height + cell_height - 1)};
    }
  return r;
}

TEST(ScreenWriter, FillAreaPaintsOnlyWhatLiesInsideTheClipAndTheScreenAndMarksItsRows) {
  const ScreenArea clip = {5, 2, 100, 100};
  struct Case {
    const char* name;
    ScreenArea area, clip, painted;  // painted: no_area for nothing
  } cases[] = {
      {"inside", {10, 20, 30, 40}, whole_screen, {10, 20, 30, 40}},
      {"corners in the other order", {30, 40, 10, 20}, whole_screen, {10, 20, 30, 40}},
      {"over the clip's left edge", {-5, 10, 20, 12}, clip, {5, 10, 20, 12}},
      {"over the clip's right edge", {90, 10, 150, 12}, clip, {90, 10, 100, 12}},
      {"over the clip's top edge", {10, -3, 20, 4}, clip, {10, 2, 20, 4}},
      {"over the clip's bottom edge", {10, 95, 20, 130}, clip, {10, 95, 20, 100}},
      {"over every edge of the screen", {-10, -10, 700, 500}, whole_screen, whole_screen},
      {"a clip beyond the screen", {600, 470, 700, 500}, {0, 0, 1000, 1000}, {600, 470, 639, 479}},
      {"a span of one row", {100, 7, 300, 7}, whole_screen, {100, 7, 300, 7}},
      {"a column of one pixel", {7, 100, 7, 300}, whole_screen, {7, 100, 7, 300}},
      {"one pixel at the clip's corner", {100, 100, 100, 100}, clip, {100, 100, 100, 100}},
      {"left of the clip", {0, 10, 4, 20}, clip, no_area},
      {"just below the clip", {10, 101, 20, 101}, clip, no_area},
      {"below the screen", {0, 480, 10, 490}, whole_screen, no_area},
      {"left of the screen", {-20, 0, -1, 479}, whole_screen, no_area},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = patterned_graphics();
    std::vector<uint8_t> expected = d.pixels;
    for (int y = c.painted.top; y <= c.painted.bottom; ++y)
      for (int x = c.painted.left; x <= c.painted.right; ++x) expected[y * screen_width + x] = 0;
    fill_area(d, c.area, c.clip, 0);
    EXPECT_EQ(first_difference(expected, d.pixels), "");
    const RowRange marked = c.painted.top > c.painted.bottom ? no_rows : RowRange{c.painted.top, c.painted.bottom};
    EXPECT_TRUE(same_rows(changed_rows(d), marked)) << rows_text(changed_rows(d)) << ", expected " << rows_text(marked);
    EXPECT_EQ(d.screen_changed, marked.top <= marked.bottom);
  }
}

TEST(ScreenWriter, PutPixelWritesOnlyInsideTheViewport) {
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {
      {100, 50, true},  {200, 150, true}, {100, 150, true}, {200, 50, true}, {150, 100, true},
      {99, 50, false},  {201, 150, false}, {100, 49, false}, {200, 151, false}, {-1, -1, false}, {640, 480, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    DisplayState d = patterned_graphics();
    set_viewport(d, 100, 50, 200, 150);
    screen_shown(d);
    std::vector<uint8_t> expected = d.pixels;
    if (c.inside) expected[c.y * screen_width + c.x] = 0;
    put_pixel(d, c.x, c.y, 0);
    EXPECT_EQ(first_difference(expected, d.pixels), "");
    const RowRange marked = c.inside ? RowRange{c.y, c.y} : no_rows;
    EXPECT_TRUE(same_rows(changed_rows(d), marked)) << rows_text(changed_rows(d));
  }
}

// An operation on a shown screen: what it is, what comes before it (and is shown), and the rows it may mark at
// most. `exact`: the rows marked are exactly those from the first to the last that differ afterwards.
struct OperationCase {
  const char* name;
  std::function<void(DisplayState&)> before, operation;
  RowRange bound;
  bool exact = true;
};

void check_marks(DisplayState& d, const OperationCase& c, const RowRange& differing) {
  const RowRange marked = changed_rows(d);
  SCOPED_TRACE("marked " + rows_text(marked) + ", differing " + rows_text(differing));
  if (differing.top <= differing.bottom) {
    EXPECT_LE(marked.top, differing.top);
    EXPECT_GE(marked.bottom, differing.bottom);
  }
  EXPECT_TRUE(marked.top > marked.bottom || (marked.top >= c.bound.top && marked.bottom <= c.bound.bottom));
  if (c.exact) {
    EXPECT_TRUE(same_rows(marked, differing));
  }
  EXPECT_EQ(d.screen_changed, marked.top <= marked.bottom);
}

TEST(ChangedRows, EachDrawingOperationMarksTheRowsItWrote) {
  auto nothing = [](DisplayState&) {};
  const OperationCase cases[] = {
      {"a point", nothing, [](DisplayState& d) { plot_point(d, at(5, 7), 0); }, {7, 7}},
      {"a shallow line", nothing, [](DisplayState& d) { draw_line(d, at(10, 20), at(300, 25), 0); }, {20, 25}},
      {"a steep line upwards", nothing, [](DisplayState& d) { draw_line(d, at(15, 200), at(10, 20), 0); }, {20, 200}},
      {"an upright line", nothing, [](DisplayState& d) { draw_line(d, at(50, 300), at(50, 10), 0); }, {10, 300}},
      {"a line that the viewport cuts", [](DisplayState& d) { set_viewport(d, 0, 100, 639, 200); },
       [](DisplayState& d) { draw_line(d, at(0, -50), at(300, 250), 0); }, {100, 200}},
      {"a line outside the viewport", [](DisplayState& d) { set_viewport(d, 0, 100, 639, 200); },
       [](DisplayState& d) { draw_line(d, at(0, -50), at(300, -20), 0); }, no_rows},
      {"a box", nothing, [](DisplayState& d) { draw_box(d, at(10, 10), at(100, 60), 0); }, {10, 60}},
      {"a filled box over the screen's bottom", nothing,
       [](DisplayState& d) { fill_box(d, at(-20, 400), at(700, 600), 0); }, {400, 479}},
      {"a flood fill inside a box", [](DisplayState& d) { draw_box(d, at(100, 100), at(200, 150), 4); },
       [](DisplayState& d) { flood_fill(d, at(150, 120), 2, 4); }, {101, 149}},
      {"a flood fill along a corridor three pixels wide",
       [](DisplayState& d) { draw_box(d, at(100, 100), at(104, 300), 4); },
       [](DisplayState& d) { flood_fill(d, at(102, 200), 2, 4); }, {101, 299}},
      {"a flood fill down one narrow corridor and up another",
       [](DisplayState& d) {
         draw_box(d, at(100, 100), at(204, 300), 4);
         fill_box(d, at(104, 100), at(200, 296), 4);
       },
       [](DisplayState& d) { flood_fill(d, at(102, 103), 2, 4); }, {101, 299}},
      {"a flood fill up a corridor from its foot", [](DisplayState& d) { draw_box(d, at(300, 10), at(303, 470), 4); },
       [](DisplayState& d) { flood_fill(d, at(301, 469), 2, 4); }, {11, 469}},
      {"a flood fill from a border pixel", [](DisplayState& d) { draw_box(d, at(100, 100), at(200, 150), 4); },
       [](DisplayState& d) { flood_fill(d, at(100, 120), 2, 4); }, no_rows},
      {"a circle", nothing, [](DisplayState& d) { draw_arc(d, at(320, 240), 100, 0); }, {140, 340}},
      {"a circle over the screen's top", nothing, [](DisplayState& d) { draw_arc(d, at(320, 10), 50, 0); }, {0, 60}},
      {"a flat ellipse", nothing,
       [](DisplayState& d) { draw_arc(d, at(320, 240), 200, 0, {std::nullopt, std::nullopt, 0.25}); }, {190, 290}},
      {"a quarter arc", nothing,
       [](DisplayState& d) { draw_arc(d, at(320, 240), 100, 0, {0.0, 1.5707963267948966, std::nullopt}); },
       {140, 340}, false},
      {"an arc with its radii", nothing,
       [](DisplayState& d) { draw_arc(d, at(320, 240), 100, 0, {-0.5, -2.0, std::nullopt}); }, {140, 340}, false},
      {"a macro's lines", nothing, [](DisplayState& d) { draw_macro(d, "BM100,100 C0 R50 D20 L50"); }, {100, 120}},
      {"text", [](DisplayState& d) { move_text_cursor(d, 3, 1); }, [](DisplayState& d) { print_text(d, "Hello"); },
       {32, 47}},
      {"text in the last column", [](DisplayState& d) { move_text_cursor(d, 3, 80); },
       [](DisplayState& d) { print_text(d, "A"); }, {32, 47}},
      {"a line end that scrolls the text window",
       [](DisplayState& d) {
         set_text_window(d, 2, 5);
         move_text_cursor(d, 5, 1);
       },
       [](DisplayState& d) { print_line(d, "x"); }, {16, 79}},
      {"clearing the viewport", [](DisplayState& d) { set_viewport(d, 100, 100, 200, 200); },
       [](DisplayState& d) { clear(d); }, {100, 200}},
      {"clearing the screen", nothing, [](DisplayState& d) { clear(d); }, {0, 479}},
      {"a viewport filled", nothing, [](DisplayState& d) { set_viewport(d, 100, 100, 200, 200, 0); }, {100, 200}},
      {"a viewport's border", nothing,
       [](DisplayState& d) { set_viewport(d, 100, 100, 200, 200, no_colour, 0); }, {99, 201}},
      {"a border along the screen's edges", nothing,
       [](DisplayState& d) { set_viewport(d, 0, 1, 639, 478, no_colour, 0); }, {0, 479}},
      {"the graphics screen set again", nothing, [](DisplayState& d) { set_screen_mode(d, graphics_mode); }, {0, 479}},
  };
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = patterned_graphics();
    c.before(d);
    screen_shown(d);
    const std::vector<uint8_t> before = d.pixels;
    c.operation(d);
    check_marks(d, c, differing_pixel_rows(before, d.pixels));
  }
}

TEST(ChangedRows, EachTextScreenOperationMarksThePixelRowsOfTheCellsItWrote) {
  auto nothing = [](DisplayState&) {};
  const OperationCase cases[] = {
      {"text", [](DisplayState& d) { move_text_cursor(d, 2, 1); }, [](DisplayState& d) { print_text(d, "Hi"); },
       {16, 31}},
      {"text wrapped from the last column", [](DisplayState& d) { move_text_cursor(d, 4, 80); },
       [](DisplayState& d) { print_text(d, "A\x1c" "B"); }, {48, 79}},
      {"a line end that scrolls the text window", [](DisplayState& d) { move_text_cursor(d, 24, 1); },
       [](DisplayState& d) { print_line(d, "x"); }, {0, 383}},
      {"a form feed", [](DisplayState& d) { set_text_window(d, 3, 4); }, [](DisplayState& d) { print_text(d, "\f"); },
       {32, 63}},
      {"clearing the screen", nothing, [](DisplayState& d) { clear(d); }, {0, 399}},
      {"the text screen set again", nothing, [](DisplayState& d) { set_screen_mode(d, text_mode); }, {0, 399}},
  };
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = patterned_text();
    c.before(d);
    screen_shown(d);
    const DisplayState before = d;
    c.operation(d);
    check_marks(d, c, differing_text_rows(before, d));
  }
}

TEST(ChangedRows, GrowWithEachWriteUntilShownAndAreThenForgotten) {
  DisplayState d = graphics_display();
  EXPECT_TRUE(same_rows(changed_rows(d), {0, 479})) << rows_text(changed_rows(d));
  screen_shown(d);
  EXPECT_TRUE(same_rows(changed_rows(d), no_rows)) << rows_text(changed_rows(d));
  EXPECT_FALSE(d.screen_changed);
  plot_point(d, at(5, 300), 3);
  plot_point(d, at(5, 10), 3);
  plot_point(d, at(5, 200), 3);
  EXPECT_TRUE(same_rows(changed_rows(d), {10, 300})) << rows_text(changed_rows(d));
  EXPECT_TRUE(d.screen_changed);
  screen_shown(d);
  EXPECT_TRUE(same_rows(changed_rows(d), no_rows)) << rows_text(changed_rows(d));
  // Reading the screen marks nothing.
  (void)read_text(d, 1, 1, 10);
  EXPECT_FALSE(d.screen_changed);
}

TEST(ScreenWriter, CellsAndGlyphsStopAtTheRowsLastColumn) {
  const uint8_t abc[] = {'A', 'B', 'C'};
  DisplayState text = patterned_text();
  const DisplayState text_before = text;
  put_cells(text, 3, 79, abc, 3, 0x07);
  for (int column = 1; column <= text_columns; ++column) {
    SCOPED_TRACE(column);
    for (int row : {3, 4}) {
      const TextCell& cell = text.cells[(row - 1) * text_columns + column - 1];
      const TextCell& was = text_before.cells[(row - 1) * text_columns + column - 1];
      const bool written = row == 3 && column >= 79;
      EXPECT_EQ(cell.character, written ? abc[column - 79] : was.character);
    }
  }
  EXPECT_TRUE(same_rows(changed_rows(text), {32, 47})) << rows_text(changed_rows(text));

  DisplayState graphics = patterned_graphics();
  std::vector<uint8_t> before = graphics.pixels;
  paint_glyphs(graphics, 3, 80, abc, 3, 15);
  EXPECT_EQ(first_difference(before, graphics.pixels, {0, 0, 631, 479}), "");
  EXPECT_EQ(first_difference(before, graphics.pixels, {632, 48, 639, 479}), "");
  EXPECT_EQ(read_text(graphics, 3, 80, 1), "A");
  EXPECT_TRUE(same_rows(changed_rows(graphics), {32, 47})) << rows_text(changed_rows(graphics));

  // Rows of cells beyond the screen are left out.
  DisplayState filled = patterned_text();
  fill_cell_rows(filled, 20, 40, TextCell{' ', 7});
  EXPECT_TRUE(same_rows(changed_rows(filled), {304, 399})) << rows_text(changed_rows(filled));
  EXPECT_EQ(filled.cells[19 * text_columns].character, ' ');
  EXPECT_EQ(filled.cells[18 * text_columns].character, patterned_text().cells[18 * text_columns].character);
}

// Every glyph path the processor has paints whole rows, and parts of rows at every alignment, as the two-cell path
// does, and that path as the glyphs' own rows say, so that a processor with other vectors cannot paint otherwise
// unseen.
TEST(ScreenWriter, GlyphPathsPaintAsTheTwoCellPath) {
  struct Case {
    int row, column, count, colour;
  };
  const Case cases[] = {{1, 1, 80, 15}, {2, 1, 80, 9},  {30, 1, 80, 1}, {3, 2, 79, 14}, {4, 5, 13, 3},
                        {5, 73, 8, 12}, {6, 1, 7, 6},   {7, 70, 40, 10}, {8, 17, 33, 0}, {9, 40, 1, 7}};
  std::vector<int> widths;
  for (int width : {32, 64})
    if (width <= widest_glyph_vectors()) widths.push_back(width);
  if (widths.empty()) GTEST_SKIP() << "this processor has the two-cell path alone";
  int shift = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", column " + std::to_string(c.column) + ", " +
                 std::to_string(c.count) + " characters");
    // Each case its own run of the 256 characters, so that every glyph meets every place in a vector.
    std::vector<uint8_t> characters(static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) characters[static_cast<size_t>(i)] = static_cast<uint8_t>(shift + 37 * i);
    shift += 29;
    DisplayState plain = patterned_graphics();
    paint_glyphs_with_vectors(plain, c.row, c.column, characters.data(), c.count, c.colour, 16);
    const int painted = std::min(c.count, text_columns - c.column + 1);
    for (int i = 0; i < painted; ++i)
      for (int r = 0; r < cell_height; ++r) {
        const size_t at = static_cast<size_t>(((c.row - 1) * cell_height + r) * screen_width +
                                              (c.column - 1 + i) * cell_width);
        uint64_t pixels;
        std::memcpy(&pixels, &plain.pixels[at], sizeof pixels);
        ASSERT_EQ(pixels, glyph_row_pixels(characters[static_cast<size_t>(i)], r, static_cast<uint8_t>(c.colour), 0))
            << "cell " << i << ", pixel row " << r;
      }
    for (int width : widths) {
      SCOPED_TRACE(std::to_string(width) + "-byte vectors");
      DisplayState wide = patterned_graphics();
      paint_glyphs_with_vectors(wide, c.row, c.column, characters.data(), c.count, c.colour, width);
      EXPECT_EQ(first_difference(plain.pixels, wide.pixels, {0, 0, screen_width - 1, screen_height - 1}), "");
      EXPECT_TRUE(same_rows(changed_rows(wide), changed_rows(plain))) << rows_text(changed_rows(wide));
    }
  }
}

}  // namespace
