// The viewport, the world window and the coordinate rule, and clear: where
// point arguments land, what is clipped, and which state the changes reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/state_difference.h"
#include "support/test_support.h"

namespace {

using Screen = std::vector<uint8_t>;

// A graphics display whose whole screen is white, with the text cursor away from its home.
DisplayState white_display() {
  DisplayState d = graphics_display();
  // Colour 15 over all 640 x 480 pixels makes cleared areas countable as colour 0 and untouched
  // areas as colour 15.
  fill_box(d, at(0, 0), at(639, 479), 15);
  move_text_cursor(d, 12, 7);
  return d;
}

// ---------------------------------------------------------------------------
// clear

TEST(Clear, InsideASetViewportOnly) {
  DisplayState d = white_display();
  // Rows 56 to 424 are 369 rows, which leaves 56 rows above and 55 below to prove that clear stops
  // at the viewport's edges.
  set_viewport(d, 0, 56, 639, 424);
  // Scale, angle, text colour and pen are all moved off their resting values first, so the checks
  // after clear see real resets. The plot leaves the pen at 2, and clear must bring it back to the
  // text colour 11.
  draw_macro(d, "s9 ta-165");
  set_text_colour(d, 11);
  plot_point(d, at(3, 3), 2);
  clear(d);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 55, 15), 640 * 56) << "the header band stays";
  EXPECT_EQ(count_colour(d, 0, 425, 639, 479, 15), 640 * 55) << "the footer bar stays";
  EXPECT_EQ(count_colour(d, 0, 56, 639, 424, 0), 640 * 369);
  // With a viewport set, clear leaves the text cursor where it was; compare the whole-screen case
  // below, where it goes home.
  EXPECT_EQ(d.text_row, 12);
  EXPECT_EQ(d.text_column, 7);
  EXPECT_EQ(d.cursor_x, 320);
  // The pen lands in the middle of the viewport with integer division: 369 / 2 = 184, and 56 + 184
  // = 240.
  EXPECT_EQ(d.cursor_y, 56 + 369 / 2);
  EXPECT_EQ(d.pen_colour, 11);
  EXPECT_EQ(d.macro.macro_scale, 0);
  EXPECT_FALSE(d.macro.rotation_on);
}

// Setting and then resetting a viewport must count as having none, so clear covers all 480 rows
// and moves the text cursor too.
TEST(Clear, WholeScreenHomesTheTextCursor) {
  DisplayState d = white_display();
  set_viewport(d, 0, 56, 639, 424);
  reset_viewport(d);
  // Home is the first row of the text window, not of the screen. The cursor is moved to row 12
  // afterwards so that its return to row 5, column 1 is visible.
  set_text_window(d, 5, 20);
  move_text_cursor(d, 12, 7);
  plot_point(d, at(3, 3), 2);
  clear(d);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 0), 640 * 480);
  EXPECT_EQ(d.text_row, 5);
  EXPECT_EQ(d.text_column, 1);
  EXPECT_EQ(d.cursor_x, 320);
  EXPECT_EQ(d.cursor_y, 240);
  EXPECT_EQ(d.pen_colour, 15);
}

// ---------------------------------------------------------------------------
// set_viewport and reset_viewport

TEST(Viewport, FillColourPaintsTheBandAndSetsThePen) {
  DisplayState d = graphics_display();
  set_viewport(d, 0, 425, 639, 479, 15);
  EXPECT_EQ(count_colour(d, 0, 425, 639, 479, 15), 640 * 55);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 424, 0), 640 * 425);
  EXPECT_EQ(d.pen_colour, 15);
  EXPECT_EQ(d.cursor_x, 320);
  // The band is 55 rows high, so the centre row is 425 + 55 / 2 = 425 + 27 = 452.
  EXPECT_EQ(d.cursor_y, 452);
  EXPECT_TRUE(d.viewport_set);
  EXPECT_EQ(d.origin_x, 0);
  EXPECT_EQ(d.origin_y, 425);

  // Corners in any order; the origin is the top-left corner.
  set_viewport(d, 300, 200, 100, 100);
  EXPECT_EQ(d.viewport_left, 100);
  EXPECT_EQ(d.viewport_top, 100);
  EXPECT_EQ(d.viewport_right, 300);
  EXPECT_EQ(d.viewport_bottom, 200);
  // Both edges belong to the viewport, so its width is 201 and its height 101. The centre is 100 +
  // 100 = 200 across and 100 + 50 = 150 down.
  EXPECT_EQ(d.cursor_x, 100 + 201 / 2);
  EXPECT_EQ(d.cursor_y, 100 + 101 / 2);
  plot_point(d, at(0, 0), 4);
  EXPECT_EQ(colour_at(d, 100, 100), 4);
  EXPECT_EQ(d.pen_colour, 4);
}

TEST(Viewport, BorderLiesOnePixelOutside) {
  DisplayState d = graphics_display();
  set_viewport(d, 100, 100, 200, 150, 2, 4);
  // The top and bottom runs include the corners: 101 pixels of width plus one at each end is 103.
  // The sides at x 99 and 201 then add 51 rows each.
  EXPECT_EQ(count_colour(d, 99, 99, 201, 99, 4), 103);
  EXPECT_EQ(count_colour(d, 99, 151, 201, 151, 4), 103);
  EXPECT_EQ(count_colour(d, 99, 100, 99, 150, 4), 51);
  EXPECT_EQ(count_colour(d, 201, 100, 201, 150, 4), 51);
  // The whole-screen total of 308 equals the four runs together, so no border pixel falls inside
  // the viewport or further out.
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 4), 2 * 103 + 2 * 51);
  EXPECT_EQ(count_colour(d, 100, 100, 200, 150, 2), 101 * 51);
  EXPECT_EQ(d.pen_colour, 4) << "the border colour comes after the fill colour";

  // On the screen's edge the border is clipped to the screen.
  DisplayState e = graphics_display();
  set_viewport(e, 0, 0, 639, 10, no_colour, 9);
  // The left, top and right sides would lie at x -1, y -1 and x 640, off the screen. What remains
  // is row 11, which the clipping shortens to 640 pixels.
  EXPECT_EQ(count_colour(e, 0, 0, 639, 479, 9), 640);
  EXPECT_EQ(count_colour(e, 0, 11, 639, 11, 9), 640);
}

TEST(Viewport, RejectedRectanglesChangeNothing) {
  struct Case {
    const char* name;
    int mode, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"zero width", graphics_mode, 10, 10, 10, 20},  {"zero height", graphics_mode, 10, 10, 20, 10},
      {"negative x", graphics_mode, -1, 0, 10, 10},   {"negative y", graphics_mode, 0, -1, 10, 10},
      {"x beyond 639", graphics_mode, 0, 0, 640, 10}, {"y beyond 479", graphics_mode, 0, 0, 10, 480},
      {"text mode", text_mode, 0, 0, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    // A viewport, macro settings and a world window are in place before the rejected call, so
    // losing one of them would show. The switch to text mode has to come after these, because the
    // setters are refused there.
    set_viewport(d, 20, 30, 300, 200);
    draw_macro(d, "s9 ta45 r5");
    set_world_window(d, 0, 0, 10, 10, true);
    if (c.mode == text_mode) set_screen_mode(d, text_mode);
    DisplayState before = d;
    // Fill and border colours are passed as well: the rectangle must be rejected before anything
    // is painted or the pen changes.
    set_viewport(d, c.x1, c.y1, c.x2, c.y2, 3, 5);
    EXPECT_EQ(d.last_error, illegal_function_call);
    EXPECT_EQ(state_difference(before, d), "");
  }
  DisplayState d = graphics_display();
  set_screen_mode(d, text_mode);
  DisplayState before = d;
  reset_viewport(d);
  EXPECT_EQ(d.last_error, illegal_function_call);
  EXPECT_EQ(state_difference(before, d), "");
}

TEST(Viewport, ChangesResetTheMacroState) {
  // Each change is followed by "r10" from the pen position it leaves; an unscaled, unturned move goes 10 to the right.
  struct Case {
    const char* name;
    void (*change)(DisplayState&);
  };
  const Case cases[] = {
      {"set_viewport", [](DisplayState& d) { set_viewport(d, 0, 56, 639, 424); }},
      {"reset_viewport", [](DisplayState& d) { reset_viewport(d); }},
      {"clear", [](DisplayState& d) { clear(d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    // Scale and angle are set in separate macros because they carry over from one draw_macro call
    // to the next. The move at the end runs scaled and turned, so position fractions are disturbed
    // too.
    draw_macro(d, "s9");
    draw_macro(d, "ta-165 br3");
    c.change(d);
    EXPECT_EQ(d.macro.fraction_x, 128);
    EXPECT_EQ(d.macro.fraction_y, 128);
    // The pen position is read after the change, since the three changes need not leave it in the
    // same place.
    const int x = d.cursor_x, y = d.cursor_y;
    draw_macro(d, "r10");
    EXPECT_EQ(d.cursor_x, x + 10);
    EXPECT_EQ(d.cursor_y, y);
    // The line includes both ends, so a move of 10 draws 11 pixels. A leftover scale or angle
    // would change the length or direction.
    EXPECT_EQ(count_colour(d, x, y, x + 10, y, d.pen_colour), 11);
  }
}

// ---------------------------------------------------------------------------
// The coordinate rule

TEST(Coordinates, RealsRoundHalvesToEven) {
  struct Case {
    double x, y;
    int px, py;
  };
  // Rounding halves up would turn 10.5 into 11 and 2.5 into 3; here they give 10 and 2, while 11.5
  // and 3.5 go up to 12 and 4. The pair 7.49 and 7.51 shows that other values go to the nearest
  // pixel.
  for (Case c : {Case{10.5, 11.5, 10, 12}, Case{2.5, 3.5, 2, 4}, Case{7.49, 7.51, 7, 8}, Case{0.5, 1.5, 0, 2}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    DisplayState d = graphics_display();
    plot_point(d, at(c.x, c.y), 6);
    EXPECT_EQ(colour_at(d, c.px, c.py), 6);
    EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 6), 1);
    EXPECT_EQ(d.cursor_x, c.px);
    EXPECT_EQ(d.cursor_y, c.py);
  }
  // Relative reals are rounded before they are added to the cursor.
  DisplayState d = graphics_display();
  // The odd start tells the two orders apart. Rounding first gives 101 + 0 = 101 and 101 + 2 =
  // 103; adding first would give 101.5 and 102.5, which both round to 102.
  plot_point(d, at(101, 101));
  plot_point(d, step(0.5, 1.5), 6);
  EXPECT_EQ(colour_at(d, 101, 103), 6);
}

TEST(Coordinates, RelativePointsFollowTheCursorOutsideTheViewport) {
  DisplayState d = graphics_display();
  set_viewport(d, 100, 100, 300, 300);
  Screen blank = d.pixels;
  plot_point(d, at(-50, 0), 4);  // screen (50,100): outside
  EXPECT_EQ(first_difference(blank, d.pixels), "");
  EXPECT_EQ(d.cursor_x, 50);
  EXPECT_EQ(d.cursor_y, 100);
  // The cursor was not clipped with the pixel, so the step starts from (50,100) and reaches
  // (110,105), back inside the viewport.
  plot_point(d, step(60, 5), 4);
  EXPECT_EQ(colour_at(d, 110, 105), 4);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 4), 1);

  plot_point(d, at(700, -300));  // off the screen altogether
  EXPECT_EQ(d.cursor_x, 800);
  EXPECT_EQ(d.cursor_y, -200);
  // The first step starts from the cursor at (800,-200) and gives (200,200). The second is
  // relative to that first end, not to the old cursor, and gives (210,200).
  draw_line(d, step(-600, 400), step(10, 0), 9);
  EXPECT_EQ(d.cursor_x, 210);
  EXPECT_EQ(d.cursor_y, 200);
  EXPECT_EQ(count_colour(d, 200, 200, 210, 200, 9), 11);
}

TEST(WorldWindow, CornersMapOntoTheViewportCorners) {
  struct Case {
    bool screen_orientation;
    double wx, wy;
    int px, py;  // relative to the viewport's top-left corner
  };
  // World (320,16) maps to 320 * 120 / 639 = 60.09, so 60, and 16 * 55 / 349 = 2.52, so 3. Without
  // screen orientation y runs upwards: 55 - 2.52 = 52.48, so 52.
  const Case cases[] = {
      {true, 320, 16, 60, 3},  {true, 639, 349, 120, 55}, {true, 0, 0, 0, 0},      {true, 0, 349, 0, 55},
      {false, 0, 349, 0, 0},   {false, 639, 0, 120, 55},  {false, 320, 16, 60, 52}, {false, 639, 349, 120, 0},
  };
  for (const Case& c : cases) {
    // Two left edges show that the mapped point is offset by the viewport's origin.
    for (int left : {0, 100}) {
      SCOPED_TRACE(std::string(c.screen_orientation ? "screen" : "inverted") + " orientation, world (" +
                   std::to_string(c.wx) + "," + std::to_string(c.wy) + "), viewport at x " + std::to_string(left));
      DisplayState d = graphics_display();
      set_viewport(d, left, 200, left + 120, 255);
      set_world_window(d, 639, 349, 0, 0, c.screen_orientation);  // corners are sorted
      plot_point(d, at(c.wx, c.wy), 4);
      EXPECT_EQ(d.cursor_x, left + c.px);
      EXPECT_EQ(d.cursor_y, 200 + c.py);
      EXPECT_EQ(colour_at(d, left + c.px, 200 + c.py), 4);
      EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 4), 1);
      // The world cursor keeps the point as given, not the pixel converted back: pixel 60 would
      // read as 319.5 instead of 320.
      EXPECT_EQ(d.world_cursor_x, c.wx);
      EXPECT_EQ(d.world_cursor_y, c.wy);
    }
  }
}

TEST(WorldWindow, RelativePointsAddToTheWorldCursor) {
  DisplayState d = graphics_display();
  set_viewport(d, 0, 0, 120, 55);
  set_world_window(d, 0, 0, 639, 349, true);
  plot_point(d, at(320, 16));
  // The step is added in world units: 320 + 319 = 639 and 16 + 333 = 349, the far corner of the
  // window.
  plot_point(d, step(319, 333), 5);
  EXPECT_EQ(d.cursor_x, 120);
  EXPECT_EQ(d.cursor_y, 55);
  EXPECT_EQ(colour_at(d, 120, 55), 5);

  // Leaving the world window keeps the cursor; points are pixels again.
  reset_world_window(d);
  EXPECT_EQ(d.cursor_x, 120);
  plot_point(d, step(-20, -5), 5);
  EXPECT_EQ(colour_at(d, 100, 50), 5);
}

TEST(WorldWindow, RefittedWhenTheViewportChanges) {
  DisplayState d = graphics_display();
  set_world_window(d, 0, 0, 639, 349, true);
  // With no viewport set the window spans the whole screen, and the world cursor is worked out
  // from the pen at (320,240).
  EXPECT_DOUBLE_EQ(d.world_cursor_x, 320);
  EXPECT_DOUBLE_EQ(d.world_cursor_y, 240.0 * 349 / 479);
  // Moves both cursors off centre, so the recentring by set_viewport can be seen.
  plot_point(d, at(10, 10));
  set_viewport(d, 0, 0, 120, 55);
  EXPECT_TRUE(d.world_set);
  EXPECT_EQ(d.cursor_x, 60);
  EXPECT_EQ(d.cursor_y, 28);
  // The world cursor is recomputed from the new centre pixel (60,28) at the new scale: 319.5
  // across and about 177.67 down.
  EXPECT_DOUBLE_EQ(d.world_cursor_x, 60.0 * 639 / 120);
  EXPECT_DOUBLE_EQ(d.world_cursor_y, 28.0 * 349 / 55);
  plot_point(d, step(0, 0), 3);
  EXPECT_EQ(colour_at(d, 60, 28), 3);
  plot_point(d, at(639, 349), 3);
  EXPECT_EQ(colour_at(d, 120, 55), 3);
}

TEST(WorldWindow, ClearKeepsTheWorldCursorOnTheGraphicsCursor) {
  DisplayState d = graphics_display();
  set_viewport(d, 0, 0, 120, 55);
  set_world_window(d, 0, 0, 639, 349, true);
  // Parks both cursors on the far corner. If clear moved the pixel cursor alone, the zero step
  // below would jump back to (120,55) instead of staying at (60,28).
  plot_point(d, at(639, 349));
  clear(d);
  EXPECT_EQ(d.cursor_x, 60);
  EXPECT_EQ(d.cursor_y, 28);
  plot_point(d, step(0, 0), 3);
  EXPECT_EQ(d.cursor_x, 60);
  EXPECT_EQ(d.cursor_y, 28);
  EXPECT_EQ(colour_at(d, 60, 28), 3);
}

TEST(WorldWindow, RejectedCornersChangeNothing) {
  struct Case {
    const char* name;
    int mode;
    double x1, y1, x2, y2;
  };
  for (const Case& c : {Case{"equal x", graphics_mode, 5, 0, 5, 10}, Case{"equal y", graphics_mode, 0, 3, 10, 3},
                        Case{"text mode", text_mode, 0, 0, 10, 10}}) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    // The window already set uses other corners and the opposite orientation from the rejected
    // call, so a partly applied change would show.
    set_world_window(d, 1, 2, 3, 4, false);
    plot_point(d, at(2, 3));
    if (c.mode == text_mode) set_screen_mode(d, text_mode);
    DisplayState before = d;
    set_world_window(d, c.x1, c.y1, c.x2, c.y2, true);
    EXPECT_EQ(d.last_error, illegal_function_call);
    EXPECT_EQ(state_difference(before, d), "");
  }
}

}  // namespace
