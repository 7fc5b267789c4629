// The drawing operations: argument checks, point resolution, the graphics
// cursor and the pen colour; the pixels come from the raster rules.
#include <cmath>

#include "display/coordinates.h"
#include "display/display.h"
#include "display/raster.h"
#include "display/screen_writer.h"

namespace {

// The colour of a drawing operation, or -1 when the operation is rejected (text mode, negative colour).
int checked_colour(DisplayState& d, int colour) {
  if (d.mode != graphics_mode) return -1;
  return drawing_colour(d, colour);
}

bool valid_angle(const std::optional<double>& angle) {
  return !angle || (std::isfinite(*angle) && std::fabs(*angle) <= two_pi);
}

// Checks a line's or a box's colour and resolves its two corners (the second relative to the first); then the
// second corner becomes the graphics cursor and the colour the pen colour. Returns false, after reporting, when
// the call is rejected and nothing changed.
bool start_two_point_operation(DisplayState& d, const Point& p1, const Point& p2, int colour, int& c, ResolvedPoint& a,
                               ResolvedPoint& b) {
  c = checked_colour(d, colour);
  int code = c < 0 ? illegal_function_call : resolve_point(d, p1, current_cursor(d), a);
  if (code == 0) code = resolve_point(d, p2, a, b);
  if (code != 0) {
    report_error(d, code);
    return false;
  }
  commit_cursor(d, b);
  d.pen_colour = c;
  return true;
}

}  // namespace

int drawing_colour(const DisplayState& d, int colour) {
  if (colour == no_colour) return d.text_colour & 15;
  if (colour < 0) return -1;
  return std::min(colour, 15);
}

void plot_point(DisplayState& d, Point p, int colour) {
  int c = checked_colour(d, colour);
  if (c < 0) return report_error(d, illegal_function_call);
  ResolvedPoint at_point;
  if (int code = resolve_point(d, p, current_cursor(d), at_point)) return report_error(d, code);
  commit_cursor(d, at_point);
  d.pen_colour = c;
  put_pixel(d, at_point.x, at_point.y, c);
}

void draw_line(DisplayState& d, Point p1, Point p2, int colour) {
  int c = 0;
  ResolvedPoint a, b;
  if (!start_two_point_operation(d, p1, p2, colour, c, a, b)) return;
  raster_line(d, a.x, a.y, b.x, b.y, c);
}

void draw_box(DisplayState& d, Point p1, Point p2, int colour) {
  int c = 0;
  ResolvedPoint a, b;
  if (!start_two_point_operation(d, p1, p2, colour, c, a, b)) return;
  raster_line(d, a.x, a.y, b.x, a.y, c);
  raster_line(d, b.x, a.y, b.x, b.y, c);
  raster_line(d, b.x, b.y, a.x, b.y, c);
  raster_line(d, a.x, b.y, a.x, a.y, c);
}

void fill_box(DisplayState& d, Point p1, Point p2, int colour) {
  int c = 0;
  ResolvedPoint a, b;
  if (!start_two_point_operation(d, p1, p2, colour, c, a, b)) return;
  raster_fill_box(d, a.x, a.y, b.x, b.y, c);
}

void flood_fill(DisplayState& d, Point p, int fill, int border) {
  int f = checked_colour(d, fill);
  if (f < 0) return report_error(d, illegal_function_call);
  int b = border == no_colour ? f : drawing_colour(d, border);
  if (b < 0) return report_error(d, illegal_function_call);
  ResolvedPoint start;
  if (int code = resolve_point(d, p, current_cursor(d), start)) return report_error(d, code);
  commit_cursor(d, start);
  d.pen_colour = f;
  if (!raster_flood_fill(d, start.x, start.y, f, b)) report_error(d, out_of_memory);
}

void draw_arc(DisplayState& d, Point centre, double radius, int colour, const ArcOptions& options) {
  int c = checked_colour(d, colour);
  if (c < 0) return report_error(d, illegal_function_call);
  if (!std::isfinite(radius) || radius < 0 || !valid_angle(options.start) || !valid_angle(options.end)) {
    return report_error(d, illegal_function_call);
  }
  if (options.aspect && !(std::isfinite(*options.aspect) && *options.aspect > 0)) {
    return report_error(d, illegal_function_call);
  }
  ResolvedPoint at_centre;
  if (int code = resolve_point(d, centre, current_cursor(d), at_centre)) return report_error(d, code);
  double pixels = radius;
  if (d.world_set) pixels *= (d.viewport_right - d.viewport_left) / (d.world_x2 - d.world_x1);
  pixels = round_half_even(pixels);
  if (!std::isfinite(pixels) || pixels < 0) return report_error(d, illegal_function_call);
  if (pixels > max_coordinate) return report_error(d, overflow);
  commit_cursor(d, at_centre);
  d.pen_colour = c;
  raster_arc(d, at_centre.x, at_centre.y, static_cast<int>(pixels), c, options);
}
