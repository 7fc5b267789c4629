// The turtle-drawing macro interpreter: what each command draws and where it
// leaves the pen, the number rule, turns and their 1/256 remainders,
// variable references, and where an error stops the reading.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "display/state_difference.h"
#include "support/test_support.h"

namespace {

// Checks the macro interpreter by running macro strings on a display and reading back its pixels,
// pen position, colour, scale, turn, remainders and error code. Simple commands are rows of a
// table: check_case runs the macro on one display, draws the expected lines on a second, and
// compares the two. The other tests run several operations on one display, because scale, turn and
// remainders outlast a macro. A plotted point usually comes first, since it places the pen, sets
// its colour and puts both remainders back to 128. Displays from graphics_display skip errors, so
// a failure shows up in last_error unless a test turns skip_errors off.
constexpr int start_x = 200, start_y = 200;
constexpr int start_colour = 14;

struct Segment {
  int x1, y1, x2, y2;  // relative to the start point
  int colour = start_colour;
};

// A macro (after a prelude macro) drawn from the start point in the start colour, against the lines drawn with
// draw_line on a second display: the pictures must agree pixel for pixel.
struct MacroCase {
  const char* name;
  // Runs before the start point is plotted, so it can set scale or turn but must draw nothing: its
  // pixels would be missing from the expected picture.
  std::string prelude;
  std::string macro;
  int end_dx, end_dy;  // where the pen ends, from the start point
  // Blank moves get no entry here. With an empty list the start pixel is still expected, as
  // check_case plots it on both displays.
  std::vector<Segment> lines;
  int error = 0;
};

// The assertion on the prelude returns from this function alone, so the caller's loop goes on to
// the next case.
void check_case(const MacroCase& c) {
  SCOPED_TRACE(std::string(c.name) + ": \"" + c.macro + "\"");
  DisplayState d = graphics_display();
  if (!c.prelude.empty()) draw_macro(d, c.prelude);
  ASSERT_EQ(d.last_error, 0);
  // Has to follow the prelude: it brings the pen back to the start and resets the remainders, yet
  // leaves scale and turn as the prelude set them.
  plot_point(d, at(start_x, start_y), start_colour);
  draw_macro(d, c.macro);
  EXPECT_EQ(d.last_error, c.error);
  EXPECT_EQ(d.cursor_x, start_x + c.end_dx);
  EXPECT_EQ(d.cursor_y, start_y + c.end_dy);

  DisplayState expected = graphics_display();
  plot_point(expected, at(start_x, start_y), start_colour);
  for (const Segment& s : c.lines) {
    draw_line(expected, at(start_x + s.x1, start_y + s.y1), at(start_x + s.x2, start_y + s.y2), s.colour);
  }
  EXPECT_EQ(first_difference(expected.pixels, d.pixels), "");
}

// The rows pin down how numbers are read. A move with no number goes one pixel, but a semicolon
// right after the letter makes it 0. TA with another command after it reads as 0, while TA at the
// very end is an error. A fifth digit passes when just a blank follows, as in "l12345 ", and fails
// when more commands come.
TEST(MacroMoves, DrawTheirLinesAndLeaveThePen) {
  // Distances are multiplied by the scale and divided by 4, dropping the fraction: s3 makes r8
  // into 24 / 4 = 6, and s9 makes d-5 into -45 / 4 = -11. The turn is applied to the scaled
  // distance, counter-clockwise, so after s8 and ta90 r5 ends at (0,-10). Screen y grows
  // downwards, which is why moves up have negative dy.
  const std::vector<MacroCase> cases = {
      {"three lines", "", "r8 f32 e32", 72, 0, {{0, 0, 8, 0}, {8, 0, 40, 32}, {40, 32, 72, 0}}},
      {"every direction", "", "u2d3l4r5e6f7g8h9", -3, 1,
       {{0, 0, 0, -2}, {0, -2, 0, 1}, {0, 1, -4, 1}, {-4, 1, 1, 1}, {1, 1, 7, -5}, {7, -5, 14, 2}, {14, 2, 6, 10},
        {6, 10, -3, 1}}},
      {"moves without a number go one pixel", "", "uRdL", 0, 0, {{0, 0, 0, -1}, {0, -1, 1, -1}, {1, -1, 1, 0}, {1, 0, 0, 0}}},
      {"blank moves", "", "bd12 br8", 8, 12, {}},
      {"no-move prefix", "", "nl1r1", 1, 0, {{0, 0, -1, 0}, {0, 0, 1, 0}}},
      {"prefixes apply to the next move only", "", "b c3 n r4 u2", 0, -2, {{0, 0, 0, -2, 3}}},
      {"scale 3/4", "s3", "r8", 6, 0, {{0, 0, 6, 0}}},
      {"scale truncates toward zero", "s9", "d-5", 0, -11, {{0, 0, 0, -11}}},
      {"scale 4 is unscaled", "s4", "e7", 7, -7, {{0, 0, 7, -7}}},
      {"turn with no number is 0", "ta45", "ta L2", -2, 0, {{0, 0, -2, 0}}},
      {"rounded rectangle", "", "c15br3 r12e3u8h3l12g3d8f3", 3, 0,
       {{3, 0, 15, 0, 15}, {15, 0, 18, -3, 15}, {18, -3, 18, -11, 15}, {18, -11, 15, -14, 15},
        {15, -14, 3, -14, 15}, {3, -14, 0, -11, 15}, {0, -11, 0, -3, 15}, {0, -3, 3, 0, 15}}},
      {"turn 90: right goes up", "", "ta90 r10", 0, -10, {{0, 0, 0, -10}}},
      {"turn 90: up goes left", "", "ta90 u10", -10, 0, {{0, 0, -10, 0}}},
      {"turn 180", "", "ta180 r10", -10, 0, {{0, 0, -10, 0}}},
      {"turn -180 is turn 180", "", "ta-180 r10", -10, 0, {{0, 0, -10, 0}}},
      {"turn -90", "", "ta-90 r10", 0, 10, {{0, 0, 0, 10}}},
      {"turn 360", "", "ta360 r10", 10, 0, {{0, 0, 10, 0}}},
      {"angle 1", "", "a1 r10", 0, -10, {{0, 0, 0, -10}}},
      {"angle 2", "", "A2 R10", -10, 0, {{0, 0, -10, 0}}},
      {"angle 3", "", "a3r10", 0, 10, {{0, 0, 0, 10}}},
      {"turn persists to the next macro", "ta90", "r10", 0, -10, {{0, 0, 0, -10}}},
      {"scale then turn", "s8", "ta90 r5", 0, -10, {{0, 0, 0, -10}}},
      {"blanks between digits", "", "r1 2", 12, 0, {{0, 0, 12, 0}}},
      {"blanks and tabs everywhere", "", " \tb\tr 1\t0 u 3 ", 10, -3, {{10, 0, 10, -3}}},
      {"upper case", "", "BD12 BR8 U4", 8, 8, {{8, 12, 8, 8}}},
      {"plus is ignored", "", "r+5", 5, 0, {{0, 0, 5, 0}}},
      {"minus negates", "", "r-5", -5, 0, {{0, 0, -5, 0}}},
      {"two minus signs cancel", "", "r--5 d-+2", 5, -2, {{0, 0, 5, 0}, {5, 0, 5, -2}}},
      {"semicolon ends a number", "", "r3;u2;", 3, -2, {{0, 0, 3, 0}, {3, 0, 3, -2}}},
      {"semicolon right after the letter is 0", "", "r;u3", 0, -3, {{0, 0, 0, 0}, {0, 0, 0, -3}}},
      {"fifth digit as the last byte", "", "bu1 l12345 ", -12345, -1, {{0, -1, -12345, -1}}},
      {"four-digit numbers", "", "br1000 bl1000 r0010", 10, 0, {{0, 0, 10, 0}}},
      {"relative M is scaled", "s8", "m+5,-3", 10, -6, {{0, 0, 10, -6}}},
      {"relative M is turned", "ta90", "m-5,0", 0, 5, {{0, 0, 0, 5}}},
      {"colour above 15 gives 15", "", "c99 r3", 3, 0, {{0, 0, 3, 0, 15}}},
      // Errors: the drawing before the failing command stays, the pen stays where the last move left it.
      {"scale 0", "", "r5 s0 r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"scale 256", "", "r5 s256 r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"C as the last byte", "", "r5 c", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"C followed by a letter", "", "r5 cu2", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"S as the last byte", "", "r5 s", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"A without a number", "", "r5 a r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"A 4", "", "r5 a4 r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"TA as the last bytes", "", "r5 ta", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"TA and blanks as the last bytes", "", "r5 ta  ", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"T as the last byte", "", "r5 t", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"T without A", "", "r5 tb r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"TA 361", "", "r5 ta361 r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"TA -361", "", "r5 ta-361 r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"no such command", "", "r5 z r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"X has nothing to refer to", "", "r5 x r5", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"a digit where a command stands", "", "r5 u2;1", 5, -2, {{0, 0, 5, 0}, {5, 0, 5, -2}}, illegal_function_call},
      {"a comma after a move", "", "r5,u2", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"P without a comma", "", "r5 p4 10", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"M without a comma", "", "r5 m10 10", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"fifth digit that is not the last", "", "r5 r12345 u1", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"fifth digit before a blank and more", "", "r5 r1234 5 u1", 5, 0, {{0, 0, 5, 0}}, illegal_function_call},
      {"N then an error keeps the pen", "", "r5 nu3 nz", 5, 0, {{0, 0, 5, 0}, {5, 0, 5, -3}}, illegal_function_call},
  };
  for (const MacroCase& c : cases) check_case(c);
}

// With scale 8 and a quarter turn, r5 goes 5 * 8 / 4 = 10 pixels up, from y 50 to 40. A y of 30
// would mean that the r5 after the bad command had run as well.
TEST(MacroMoves, ErrorKeepsStateSetBeforeIt) {
  DisplayState d = graphics_display();
  plot_point(d, at(50, 50), 1);
  draw_macro(d, "c4 s8 ta90 r5 z r5");
  EXPECT_EQ(d.last_error, illegal_function_call);
  EXPECT_EQ(d.pen_colour, 4);
  EXPECT_EQ(d.macro.macro_scale, 8);
  EXPECT_EQ(d.macro.macro_angle, 90);
  EXPECT_EQ(d.cursor_x, 50);
  EXPECT_EQ(d.cursor_y, 40);

  // Without the error-skipping policy the error stops the run.
  d.skip_errors = false;
  // The r1 is complete before the exception leaves draw_macro, so the new pen position must be in
  // the display when it is caught.
  EXPECT_THROW(draw_macro(d, "r1 q"), RunStopped);
  EXPECT_EQ(d.cursor_x, 50);
  EXPECT_EQ(d.cursor_y, 38);  // r1, scaled by 8/4 and turned up
}

TEST(MacroMoves, PrefixesAreClearedAtTheStartOfEachMacro) {
  DisplayState d = graphics_display();
  plot_point(d, at(10, 10), 6);
  // Both prefixes are left waiting with no move to use them. If B lived on, r4 would draw nothing;
  // if N did, the pen would stay at x = 10.
  draw_macro(d, "bn");
  draw_macro(d, "r4");
  EXPECT_EQ(d.cursor_x, 14);
  // Five pixels for a move of 4, because the start pixel at x = 10 counts too.
  EXPECT_EQ(count_colour(d, 10, 10, 14, 10, 6), 5);
}

TEST(MacroMoves, AbsoluteMoveIsAScreenPixel) {
  DisplayState d = graphics_display();
  set_viewport(d, 50, 50, 300, 300);
  draw_macro(d, "s8 ta90");
  plot_point(d, at(100, 100), 2);  // screen (150,150)
  // Scale 8 doubles br3 to 6 pixels and the turn sends it up. The unsigned m60,70 is then taken as
  // it stands, without scale, turn or viewport offset.
  draw_macro(d, "br3 m60,70");
  EXPECT_EQ(d.last_error, 0);
  EXPECT_EQ(d.cursor_x, 60);
  EXPECT_EQ(d.cursor_y, 70);
  // An absolute move puts the remainders back to 128, half of 256, the same value a plotted point
  // gives.
  EXPECT_EQ(d.macro.fraction_x, 128);
  EXPECT_EQ(d.macro.fraction_y, 128);

  DisplayState expected = graphics_display();
  set_viewport(expected, 50, 50, 300, 300);
  plot_point(expected, at(100, 100), 2);
  // draw_line measures from the viewport corner (50,50), so the macro's target, screen pixel
  // (60,70), is written as (10,20) here.
  draw_line(expected, at(100, 94), at(10, 20), 2);  // the pen after "br3" turned up and scaled: (150,144)
  EXPECT_EQ(first_difference(expected.pixels, d.pixels), "");

  // Screen pixel (0,5) lies outside the viewport, and the pen must get there all the same.
  draw_macro(d, "m,5");  // no digit before the comma: 0
  EXPECT_EQ(d.cursor_x, 0);
  EXPECT_EQ(d.cursor_y, 5);
}

TEST(MacroMoves, WorldCursorFollowsThePen) {
  // Under a world window a relative point after a macro is measured from where the macro left the pen.
  DisplayState d = graphics_display();
  set_viewport(d, 0, 0, 120, 55);
  set_world_window(d, 0, 0, 639, 349, true);
  // The window maps 320 * 120 / 639 = 60.1 to 60 and 16 * 55 / 349 = 2.5 to 3.
  plot_point(d, at(320, 16));  // pixel (60,3)
  // Macro distances are pixels even under a world window, so the pen goes from (60,3) to (70,23).
  draw_macro(d, "br10 bd20");
  ASSERT_EQ(d.last_error, 0);
  // If the macro had moved the pixel cursor without the world position, this relative point would
  // land back on (60,3).
  plot_point(d, step(0, 0), 9);
  EXPECT_EQ(d.cursor_x, 70);
  EXPECT_EQ(d.cursor_y, 23);
  EXPECT_EQ(colour_at(d, 70, 23), 9);
}

// ---------------------------------------------------------------------------
// Turns and the 1/256 remainders

TEST(MacroFractions, TurnedStepsCarryTheirRemainders) {
  // After TA 45 each R1 is (0.7071, -0.7071) pixels; a hundred of them end where exact arithmetic puts them,
  // within a pixel, whether given in one macro or one per macro.
  const double exact = 100 * std::cos(45 * 3.14159265358979 / 180);
  // The second pass shows that remainders outlast a macro. Were they reset to 128 for each one,
  // every step would give 128 + 181 = 309, a whole pixel, and x would end at 200 instead of 171.
  for (bool one_macro : {true, false}) {
    SCOPED_TRACE(one_macro ? "one macro" : "a macro per step");
    DisplayState d = graphics_display();
    plot_point(d, at(100, 300), 7);
    draw_macro(d, "ta45");
    if (one_macro) {
      std::string steps;
      for (int i = 0; i < 100; ++i) steps += "r1";
      draw_macro(d, steps);
    } else {
      for (int i = 0; i < 100; ++i) draw_macro(d, "r1");
    }
    EXPECT_LT(std::fabs(d.cursor_x - (100 + exact)), 1.0);
    EXPECT_LT(std::fabs(d.cursor_y - (300 - exact)), 1.0);
    // Each step is 181/256 pixels: x gains 128 + 100 * 181 = 18228 / 256, y loses 100 - (128 + 100 * 75) / 256.
    EXPECT_EQ(d.cursor_x, 171);
    EXPECT_EQ(d.cursor_y, 229);
    EXPECT_EQ(d.macro.fraction_x, 18228 % 256);
    // A step of -181/256 is stored as one pixel back plus 75/256, which keeps the remainder within
    // 0 to 255. After 100 steps 7628 = 29 * 256 + 204, so y is 300 - 100 + 29 = 229 with 204 left
    // over.
    EXPECT_EQ(d.macro.fraction_y, (128 + 100 * 75) % 256);
  }
}

TEST(MacroFractions, NoMoveKeepsAndPointsResetTheRemainders) {
  DisplayState d = graphics_display();
  plot_point(d, at(100, 100));
  draw_macro(d, "ta45 r1");
  const int fx = d.macro.fraction_x, fy = d.macro.fraction_y;
  // Makes sure there is something to preserve: one step takes x from 128 to 309, that is one pixel
  // and 53.
  EXPECT_NE(fx, 128);
  // N must restore the remainders along with the pen; otherwise fraction_x would become 53 + 181 =
  // 234.
  draw_macro(d, "nr1");
  EXPECT_EQ(d.macro.fraction_x, fx);
  EXPECT_EQ(d.macro.fraction_y, fy);
  // A relative point on the same pixel still resets the remainders, though the pen does not move.
  plot_point(d, step(0, 0));
  EXPECT_EQ(d.macro.fraction_x, 128);
  EXPECT_EQ(d.macro.fraction_y, 128);
  EXPECT_EQ(d.macro.macro_angle, 45) << "a point leaves the turn alone";
}

TEST(MacroFractions, TurnTermsFollowTheAngle) {
  for (int angle : {0, 30, 45, 90, 165, 195, 270, 360}) {
    SCOPED_TRACE("angle " + std::to_string(angle));
    DisplayState d = graphics_display();
    draw_macro(d, "ta" + std::to_string(angle));
    const double theta = static_cast<float>(angle) * 0.017453292f;
    EXPECT_EQ(d.macro.macro_angle, angle);
    // Holds for 0 and 360 too: TA switches rotation on even when the turn changes no direction.
    EXPECT_TRUE(d.macro.rotation_on);
    EXPECT_NEAR(d.macro.turn_cos, std::cos(theta), 1e-6);
    // Negative because screen y grows downwards: at 90 degrees a move right has to lower y.
    EXPECT_NEAR(d.macro.turn_sin_up, -std::sin(theta), 1e-6);
    EXPECT_NEAR(d.macro.turn_sin_across, std::sin(theta), 1e-6);
  }
  DisplayState d = graphics_display();
  draw_macro(d, "ta-165");
  // Negative angles are stored with 360 added, -165 becoming 195, whereas 360 itself is kept and
  // not folded to 0.
  EXPECT_EQ(d.macro.macro_angle, 195);
}

// ---------------------------------------------------------------------------
// Colours and fills

TEST(MacroPaint, FillsAroundThePenAndKeepsItsColour) {
  DisplayState d = graphics_display();
  draw_box(d, at(100, 100), at(140, 130), 10);
  plot_point(d, at(120, 115), 2);
  // The first number is the fill colour, the second the border colour at which the fill stops,
  // here that of the box.
  draw_macro(d, "p4,10");
  EXPECT_EQ(d.last_error, 0);
  // The box outline takes columns 100 and 140 and rows 100 and 130, leaving 39 by 29 pixels
  // inside.
  EXPECT_EQ(count_colour(d, 101, 101, 139, 129, 4), 39 * 29);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 4), 39 * 29) << "the fill stops at the border";
  EXPECT_EQ(d.pen_colour, 4);
  EXPECT_EQ(d.cursor_x, 120);
  EXPECT_EQ(d.cursor_y, 115);

  draw_macro(d, "bm200,200 r5");
  EXPECT_EQ(count_colour(d, 200, 200, 205, 200, 4), 6) << "the next macro draws in the fill colour";
  plot_point(d, at(300, 300), 9);
  draw_macro(d, "r5");
  EXPECT_EQ(count_colour(d, 300, 300, 305, 300, 9), 6) << "a coloured point sets the pen colour";
  // Both numbers become 15. No pixel has that colour yet, so nothing stops the fill and it runs
  // over the box and the earlier lines.
  draw_macro(d, "p20,30");
  EXPECT_EQ(d.pen_colour, 15);
  EXPECT_EQ(colour_at(d, 0, 0), 15) << "colours above 15 give 15; the fill reaches the whole screen";
}

TEST(MacroPaint, PenOutsideTheViewportPaintsNothing) {
  DisplayState d = graphics_display();
  set_viewport(d, 100, 100, 200, 200);
  // Measured from the viewport corner this is screen (90,105), ten pixels left of the viewport.
  plot_point(d, at(-10, 5), 3);
  const std::vector<uint8_t> before = d.pixels;
  draw_macro(d, "p4,4");
  EXPECT_EQ(d.last_error, 0);
  EXPECT_EQ(first_difference(before, d.pixels), "");
  // P sets the pen colour even when the fill has nowhere to start.
  EXPECT_EQ(d.pen_colour, 4);
}

// ---------------------------------------------------------------------------
// Variable references

TEST(MacroVariables, ValueIsReadWhenTheReferenceIsReached) {
  DisplayState d = graphics_display();
  // The display reads the variable through the registered address, so it must outlive the macros
  // that refer to it.
  int16_t scale = 6;
  int16_t other = 3;
  const int handle = register_integer_variable(d, &scale);
  const int other_handle = register_integer_variable(d, &other);
  const std::string macro = "s=" + variable_reference(handle) + "r8";
  // The reader takes exactly three bytes after the equals sign, which is why r8 can follow with no
  // separator.
  ASSERT_EQ(variable_reference(handle).size(), 3u);

  plot_point(d, at(100, 100), 5);
  draw_macro(d, macro);
  EXPECT_EQ(d.last_error, 0);
  EXPECT_EQ(d.macro.macro_scale, 6);
  // 8 * 6 / 4 = 12 pixels. The same macro text moves 8 * 2 / 4 = 4 once scale is 2.
  EXPECT_EQ(d.cursor_x, 112);

  scale = 2;
  draw_macro(d, macro);
  EXPECT_EQ(d.macro.macro_scale, 2);
  EXPECT_EQ(d.cursor_x, 116);

  scale = 4;
  // A minus sign before the equals sign negates the variable's value, so u-= with 3 goes three
  // pixels down.
  draw_macro(d, "s=" + variable_reference(handle) + " u-=" + variable_reference(other_handle) + "r=" +
                    variable_reference(other_handle));
  EXPECT_EQ(d.last_error, 0);
  EXPECT_EQ(d.cursor_x, 119);
  EXPECT_EQ(d.cursor_y, 103);

  // Types 0 and 1 designate integer variables too.
  for (char type : {'\0', '\1'}) {
    std::string reference = variable_reference(other_handle);
    // The first byte of a reference is its type; the handle in the other two is left alone. Two
    // moves of 3 to the left then take x from 119 to 113.
    reference[0] = type;
    draw_macro(d, "l=" + reference);
    EXPECT_EQ(d.last_error, 0);
  }
  EXPECT_EQ(d.cursor_x, 113);
}

TEST(MacroVariables, AVariableRegisteredAgainKeepsItsHandle) {
  DisplayState d = graphics_display();
  int16_t scale = 2, other = 3;
  const int handle = register_integer_variable(d, &scale);
  const int other_handle = register_integer_variable(d, &other);
  EXPECT_NE(other_handle, handle);
  // Registration goes by address, so repeating it finds the existing entry and the list does not
  // grow.
  EXPECT_EQ(register_integer_variable(d, &scale), handle);
  EXPECT_EQ(register_integer_variable(d, &other), other_handle);
  EXPECT_EQ(d.integer_variables.size(), 2u);
  // Another display has handles of its own.
  DisplayState fresh = graphics_display();
  EXPECT_EQ(register_integer_variable(fresh, &other), 0);
}

TEST(MacroVariables, BadReferencesAreErrors) {
  DisplayState d = graphics_display();
  int16_t value = 5;
  const int handle = register_integer_variable(d, &value);
  const std::string reference = variable_reference(handle);
  struct Case {
    const char* name;
    std::string macro;
  };
  // Each macro begins with r5, so a pen at 105 shows that the reading got as far as the bad
  // reference and no further. Blanks are skipped between digits, but a reference must follow its
  // equals sign at once.
  const Case cases[] = {
      {"nothing after =", "r5 s="},
      {"one byte", "r5 s=" + reference.substr(0, 1)},
      {"two bytes", "r5 s=" + reference.substr(0, 2)},
      {"type 9", "r5 s=" + std::string{'\x09'} + reference.substr(1)},
      {"type 255", "r5 s=" + std::string{'\xff'} + reference.substr(1)},
      {"no such handle", "r5 s=" + variable_reference(handle + 1) + "r5"},
      {"a blank inside the reference", "r5 s= " + reference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, which keeps the registered variable, so the handle stays
    // valid and no case sees another's changes.
    DisplayState e = d;
    plot_point(e, at(100, 100), 5);
    draw_macro(e, c.macro);
    EXPECT_EQ(e.last_error, illegal_function_call);
    EXPECT_EQ(e.cursor_x, 105);
    // The scale is 0 until an S sets it, and r5 still moves 5 pixels then, just as with scale 4.
    EXPECT_EQ(e.macro.macro_scale, 0);
  }
}

TEST(MacroErrors, TextModeIsRejectedWithNoChange) {
  DisplayState d = graphics_display();
  set_screen_mode(d, text_mode);
  // Copied after the mode switch, so that the comparison shows what draw_macro did and not what
  // the switch changed.
  DisplayState before = d;
  draw_macro(d, "r5");
  EXPECT_EQ(d.last_error, illegal_function_call);
  EXPECT_EQ(state_difference(before, d), "");
}

}  // namespace
