// Viewport, world window and the coordinate rule: where point arguments
// become screen pixels.
#include <algorithm>
#include <cmath>
#include <utility>

#include "display/coordinates.h"
#include "display/display.h"
#include "display/screen_writer.h"

namespace {

// Maps point arguments to screen pixels and keeps the cursor consistent when the viewport or world
// window changes. A caller resolves a point against an earlier one with resolve_point and, once
// that returns 0, can store the result with commit_cursor. Without a world window, points count in
// pixels from the origin; with one, they are scaled so that its edges land on the viewport's edge
// pixels: a world x of 0 to 100 over pixels 0 to 639 gives 6.39 pixels a unit, and 100 lands on
// 639.
double scale_x(const DisplayState& d) { return (d.viewport_right - d.viewport_left) / (d.world_x2 - d.world_x1); }
double scale_y(const DisplayState& d) { return (d.viewport_bottom - d.viewport_top) / (d.world_y2 - d.world_y1); }

// The order matters: the refit derives the world position from the pixel cursor, so the cursor
// must be centred first. Bounds and origin must already be stored.
void after_viewport_change(DisplayState& d) {
  move_to_viewport_centre(d);
  d.macro = MacroState{};
  refit_world_cursor(d);
}

}  // namespace

void move_to_viewport_centre(DisplayState& d) {
  d.cursor_x = d.viewport_left + (d.viewport_right - d.viewport_left + 1) / 2;
  d.cursor_y = d.viewport_top + (d.viewport_bottom - d.viewport_top + 1) / 2;
}

void refit_world_cursor(DisplayState& d) {
  if (!d.world_set) return;
  d.world_cursor_x = d.world_x1 + (d.cursor_x - d.origin_x) / scale_x(d);
  // Offsets grow downwards on the screen. Without screen orientation world y grows upwards, so the
  // offset is taken off world_y2, the value at the top edge.
  double dy = (d.cursor_y - d.origin_y) / scale_y(d);
  d.world_cursor_y = d.world_screen_orientation ? d.world_y1 + dy : d.world_y2 - dy;
}

ResolvedPoint current_cursor(const DisplayState& d) {
  return {d.cursor_x, d.cursor_y, d.world_cursor_x, d.world_cursor_y};
}

// Returns 0, or overflow with out.x and out.y unwritten; the world fields may have changed by
// then, so a failed result must not be committed.
int resolve_point(const DisplayState& d, const Point& p, const ResolvedPoint& from, ResolvedPoint& out) {
  double x, y;
  out.world_x = from.world_x;
  out.world_y = from.world_y;
  if (!d.world_set) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return overflow;
    x = round_half_even(p.x) + (p.relative ? from.x : d.origin_x);
    y = round_half_even(p.y) + (p.relative ? from.y : d.origin_y);
  } else {
    // Relative steps add to the unrounded world position, so fractions of a pixel are not lost
    // from one step to the next.
    double wx = p.relative ? from.world_x + p.x : p.x;
    double wy = p.relative ? from.world_y + p.y : p.y;
    if (!std::isfinite(wx) || !std::isfinite(wy)) return overflow;
    x = d.origin_x + round_half_even((wx - d.world_x1) * scale_x(d));
    y = d.world_screen_orientation ? d.origin_y + round_half_even((wy - d.world_y1) * scale_y(d))
                                   : d.origin_y - round_half_even((wy - d.world_y2) * scale_y(d));
    out.world_x = wx;
    out.world_y = wy;
  }
  // Must come before the casts, since converting a double outside the int range is undefined.
  if (!fits_coordinate(x) || !fits_coordinate(y)) return overflow;
  out.x = static_cast<int>(x);
  out.y = static_cast<int>(y);
  return 0;
}

void commit_cursor(DisplayState& d, const ResolvedPoint& p) {
  d.cursor_x = p.x;
  d.cursor_y = p.y;
  if (d.world_set) {
    d.world_cursor_x = p.world_x;
    d.world_cursor_y = p.world_y;
  }
  d.macro.fraction_x = d.macro.fraction_y = 128;
}

void set_viewport(DisplayState& d, int x1, int y1, int x2, int y2, int fill, int border) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  bool on_screen = x1 >= 0 && y1 >= 0 && x2 < screen_width && y2 < screen_height;
  int fill_colour = fill == no_colour ? no_colour : drawing_colour(d, fill);
  int border_colour = border == no_colour ? no_colour : drawing_colour(d, border);
  // Everything is checked before a field is written, so a refused call leaves the old viewport
  // standing. Equal edges are refused because they would make a scale of 0, by which
  // refit_world_cursor divides.
  if (d.mode != graphics_mode || x1 == x2 || y1 == y2 || !on_screen || (fill != no_colour && fill_colour < 0) ||
      (border != no_colour && border_colour < 0))
    return report_error(d, illegal_function_call);

  d.viewport_left = x1;
  d.viewport_top = y1;
  d.viewport_right = x2;
  d.viewport_bottom = y2;
  d.origin_x = x1;
  d.origin_y = y1;
  d.viewport_set = true;
  if (fill != no_colour) {
    fill_area(d, viewport_area(d), viewport_area(d), fill_colour);
    d.pen_colour = fill_colour;
  }
  if (border != no_colour) {
    // The line of pixels just outside the viewport, as far as it lies on the screen.
    fill_area(d, {x1 - 1, y1 - 1, x2 + 1, y1 - 1}, whole_screen, border_colour);
    fill_area(d, {x1 - 1, y2 + 1, x2 + 1, y2 + 1}, whole_screen, border_colour);
    // The sides run only from y1 to y2, as the rows above and below already cover the corners.
    fill_area(d, {x1 - 1, y1, x1 - 1, y2}, whole_screen, border_colour);
    fill_area(d, {x2 + 1, y1, x2 + 1, y2}, whole_screen, border_colour);
    d.pen_colour = border_colour;
  }
  after_viewport_change(d);
}

void reset_viewport(DisplayState& d) {
  if (d.mode != graphics_mode) return report_error(d, illegal_function_call);
  d.viewport_left = d.viewport_top = 0;
  d.viewport_right = screen_width - 1;
  d.viewport_bottom = screen_height - 1;
  d.origin_x = d.origin_y = 0;
  d.viewport_set = false;
  after_viewport_change(d);
}

void set_world_window(DisplayState& d, double x1, double y1, double x2, double y2, bool screen_orientation) {
  if (d.mode != graphics_mode || x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(y1) ||
      !std::isfinite(x2) || !std::isfinite(y2))
    return report_error(d, illegal_function_call);
  // Corners may come in either order: 100,100 to 0,0 gives the same window as 0,0 to 100,100. Only
  // the orientation flag decides which way y runs.
  d.world_x1 = std::min(x1, x2);
  d.world_x2 = std::max(x1, x2);
  d.world_y1 = std::min(y1, y2);
  d.world_y2 = std::max(y1, y2);
  d.world_screen_orientation = screen_orientation;
  d.world_set = true;
  // The pixel cursor stays put and only its world position is recomputed; world_set must be true
  // by now, or the refit returns at once.
  refit_world_cursor(d);
}

void reset_world_window(DisplayState& d) {
  if (d.mode != graphics_mode) return report_error(d, illegal_function_call);
  d.world_set = false;
}
