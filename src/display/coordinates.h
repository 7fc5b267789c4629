// Point resolution: the one place where point arguments become screen pixels. Whether a pixel lies in the
// viewport is the screen writer's test (viewport_area and inside_area), which inside_viewport names.
#pragma once

#include <cmath>

#include "display/display.h"
#include "display/display_state.h"
#include "display/screen_writer.h"

// The range of a coordinate (and of a radius): a signed 16-bit number.
constexpr int min_coordinate = -32768, max_coordinate = 32767;

// Whether a pixel coordinate fits the signed 16-bit range (not a number or an infinity never does).
inline bool fits_coordinate(double v) { return std::isfinite(v) && v >= min_coordinate && v <= max_coordinate; }

// A whole turn in radians: the largest angle an arc takes, and the end of an arc that names none.
constexpr double two_pi = 6.283185307179586476925286766559;

// A resolved point: the screen pixel and the world point it came from (under a world window).
struct ResolvedPoint {
  int x = 0, y = 0;
  double world_x = 0, world_y = 0;
};

// The graphics cursor as a resolved point.
ResolvedPoint current_cursor(const DisplayState& d);

// Resolves a point argument, relative ones against `from`, without changing any state. Returns 0, or the
// error code (overflow) when the pixel does not fit a signed 16-bit coordinate.
int resolve_point(const DisplayState& d, const Point& p, const ResolvedPoint& from, ResolvedPoint& out);

// Makes a resolved point the graphics cursor (and world cursor); the macro fractions become one half.
void commit_cursor(DisplayState& d, const ResolvedPoint& p);

// Recomputes the world cursor from the graphics cursor under a world window (a move in pixels changed it).
void refit_world_cursor(DisplayState& d);

// Rounds to the nearest integer, halves to the even neighbour.
inline double round_half_even(double v) { return std::nearbyint(v); }

// Puts the graphics cursor at the centre of the viewport.
void move_to_viewport_centre(DisplayState& d);

// Checks a colour argument: absent gives the foreground colour, above 15 gives 15; returns -1 for a
// negative colour, which the caller rejects.
int drawing_colour(const DisplayState& d, int colour);

inline bool inside_viewport(const DisplayState& d, int x, int y) { return inside_area(viewport_area(d), x, y); }

inline int pixel(const DisplayState& d, int x, int y) { return d.pixels[y * screen_width + x]; }
