// The raster rules: lines with the quarter-pixel threshold, filled boxes,
// flood fills by horizontal runs and midpoint circles with their arcs.
#include "display/raster.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "display/coordinates.h"
#include "display/screen_writer.h"

namespace {

using i64 = int64_t;

// ---------------------------------------------------------------------------
// Lines

// The first step in [lo, hi] whose coordinate reaches `target`, for a coordinate that never decreases with
// the step; hi + 1 when none does.
template <typename Coordinate>
i64 first_step_reaching(i64 lo, i64 hi, i64 target, Coordinate coordinate) {
  i64 found = hi + 1;
  while (lo <= hi) {
    i64 mid = lo + (hi - lo) / 2;
    if (coordinate(mid) >= target) {
      found = mid;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return found;
}

// The last step in [lo, hi] whose coordinate is at most `target`, for a coordinate that never decreases with
// the step; lo - 1 when none is.
template <typename Coordinate>
i64 last_step_within(i64 lo, i64 hi, i64 target, Coordinate coordinate) {
  i64 found = lo - 1;
  while (lo <= hi) {
    i64 mid = lo + (hi - lo) / 2;
    if (coordinate(mid) <= target) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// Draws the steps first..last of a line that advances one pixel along its major axis per step and moves
// along its minor axis by floor((4 * step * minor + 3 * major) / (4 * major)). The step range is already
// clipped, so every pixel drawn lies inside the write's clip, and the rows noted are those of its two ends.
// Inlined into both of its calls, so that each has its own loop.
inline __attribute__((always_inline)) void draw_steps(PixelWrite& write, i64 first, i64 last, i64 x0, i64 y0,
                                                      i64 major, i64 minor, int minor_sign, bool x_major) {
  if (first > last) return;
  PixelWrite w = write;  // local, so that the loop keeps the pixels' address and the colour in registers
  const i64 denominator = 4 * major;
  const i64 numerator = 4 * first * minor + 3 * major;
  i64 offset = numerator / denominator;
  i64 remainder = numerator % denominator;
  const i64 increment = 4 * minor;  // less than the denominator, so the offset grows by at most one per step
  // The rows of the first and (once the loop is done) the last step.
  const i64 first_y = x_major ? y0 + minor_sign * offset : y0 + minor_sign * first;
  i64 y = first_y;
  for (i64 i = first; i <= last; ++i) {
    const i64 x = x_major ? x0 + i : x0 + offset;
    y = x_major ? y0 + minor_sign * offset : y0 + minor_sign * i;
    w.pixels[static_cast<size_t>(y * screen_width + x)] = w.colour;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    }
  }
  note_rows(write, static_cast<int>(std::min(first_y, y)), static_cast<int>(std::max(first_y, y)));
}

// An upright line in column x from row y0 to row y1 (in either order): its rows inside the write's clip, one
// store a row.
void draw_column(PixelWrite& w, int x, int y0, int y1) {
  const int from = std::max(std::min(y0, y1), w.clip.top), to = std::min(std::max(y0, y1), w.clip.bottom);
  if (x < w.clip.left || x > w.clip.right || from > to) return;
  uint8_t* p = w.pixels + static_cast<size_t>(from) * screen_width + static_cast<size_t>(x);
  for (int y = from; y <= to; ++y, p += screen_width) *p = w.colour;
  note_rows(w, from, to);
}

// ---------------------------------------------------------------------------
// Flood fill: the searches and the painting of a run go a word of 8 pixels at a time (screen_writer.h).

// A row still to be examined: the pixels scan_left..scan_right of row y, found next to a painted run
// (parent_left..parent_right) in row y - direction.
struct PendingRun {
  int16_t y;
  int16_t scan_left, scan_right;
  int16_t parent_left, parent_right;
  int8_t direction;
};

// The store of pending runs: room for `capacity` of them, left uninitialised until used.
struct RunStore {
  std::unique_ptr<PendingRun[]> runs;
  size_t capacity = 0;
};

// Gives the store twice the room (256 runs at first), keeping the first `count`; false when memory has run out.
[[gnu::noinline]] bool grow_run_store(RunStore& store, size_t count) {
  const size_t capacity = std::max<size_t>(256, 2 * store.capacity);
  std::unique_ptr<PendingRun[]> runs(new (std::nothrow) PendingRun[capacity]);
  if (!runs) return false;
  if (count != 0) std::memcpy(runs.get(), store.runs.get(), count * sizeof(PendingRun));
  store.runs = std::move(runs);
  store.capacity = capacity;
  return true;
}

// ---------------------------------------------------------------------------
// Circles

// The aspect scaling of one axis: factor in 1/256 steps.
struct AxisScale {
  i64 horizontal = 256, vertical = 256;
};

AxisScale aspect_scale(const ArcOptions& options) {
  AxisScale scale;
  double aspect = options.aspect.value_or(1.0);
  if (aspect > 1) {
    scale.horizontal = static_cast<i64>(std::lround(256.0 / aspect));
  } else {
    scale.vertical = static_cast<i64>(std::lround(256.0 * aspect));
  }
  return scale;
}

inline i64 scaled(i64 component, i64 factor) { return (component * factor + 128) >> 8; }

// One step of the midpoint walk round an octant of the circle, from (0, r) while u < v: u grows by one, and v
// shrinks by one where the decision (1 - r at the start) says the circle passes below the midpoint.
inline void next_circle_point(i64& u, i64& v, i64& decision) {
  if (decision < 0) {
    decision += 2 * u + 3;
  } else {
    decision += 2 * (u - v) + 5;
    --v;
  }
  ++u;
}

// The direction of a screen offset from the centre, counter-clockwise from the right, in [0, 2 pi). An arc
// holds the points whose direction lies from its start to its end; this angle decides only the directions
// that the integer tests below cannot tell from an end, so that those fall exactly as the angle puts them.
inline double direction_of(i64 dx, i64 dy) {
  double angle = std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
  return angle < 0 ? angle + two_pi : angle;
}

// Which angles an arc holds, by the angle itself.
struct ArcAngles {
  double start, end;
  bool through_zero;

  bool contains(double angle) const {
    bool inside = through_zero ? (angle >= start || angle <= end) : (angle >= start && angle <= end);
    // Angle 2 pi is the same direction as 0.
    if (!inside && angle == 0 && end >= two_pi) inside = true;
    return inside;
  }
};

// A direction within a hair's breadth of an end: decided by its angle. Kept out of the loops over the points.
[[gnu::noinline]] bool holds_by_angle(const ArcAngles angles, i64 x, i64 y) {
  return angles.contains(direction_of(x, -y));
}

// The length of the integer direction vectors of the arc's ends: 2^46, so that a product with an offset (below
// 2^15 on either axis) and the difference of two such products stay below 2^62.
constexpr double direction_length = 70368744177664.0;

// How one end of the arc divides the directions of one run of points: all of them on the arc's side of it,
// none, or each direction tested against the end's direction vector.
enum class Side : uint8_t { none, all, test };

// What the arc holds of one run of points: the points of one quadrant (0 up-right, 1 up-left, 2 down-left,
// 3 down-right) from one of the two octants of a step (0: the one next to the vertical axis, 1: the one next
// to the horizontal axis), off the axes.
struct RunPlan {
  Side kind;  // none, all, or test each point
  Side from_start, to_end;
};

struct ArcRule {
  ArcAngles angles;
  i64 start_x, start_y, end_x, end_y;  // the ends' directions, y upwards
  RunPlan runs[2][4];                  // by octant, then quadrant
  // The directions along the axes (the quadrants' edges) and the centre: right (and the centre), up, left, down.
  bool axis[4];

  // Whether the arc holds the offset (x, y) from the centre (y upwards), which lies on an axis.
  bool holds_on_axis(i64 x, i64 y) const { return axis[x > 0 || (x == 0 && y == 0) ? 0 : y > 0 ? 1 : x < 0 ? 2 : 3]; }
};

constexpr double quarter_turn = two_pi / 4;
// Off the axes, directions with integer offsets below 2^15 keep at least atan(1 / 32767), 3.05e-5 radians,
// from the axes.
constexpr double axis_margin = 1e-5;
// Beyond the rounding of the bounds near the diagonal.
constexpr double diagonal_margin = 1e-9;

// Bounds on the directions of each octant's points (off the axes), in the up-right quadrant: the octant next
// to the vertical axis lies from `vertical_low` up to the axis, the one next to the horizontal axis from the
// axis up to `horizontal_high`.
struct OctantBounds {
  double vertical_low = axis_margin, horizontal_high = quarter_turn - axis_margin;
};

// Every point (u, v) of the walk below has u <= v + 1 and u^2 + v^2 >= r^2 - v (its decision keeps
// (u + 1)^2 + v^2 - v - r^2 at or above 0 after each step that lowers v, and a step that keeps v only moves
// away from the centre); at the last step u >= v as well, so 2v^2 + 3v + 1 >= r^2 and v >= (sqrt(8r^2 + 1) -
// 3) / 4 on every step. Scaling rounds each component by at most 1/2.
OctantBounds octant_bounds(i64 r, const AxisScale scale) {
  OctantBounds bounds;
  const double rr = static_cast<double>(r);
  const double v_min = std::max(0.0, std::floor((std::sqrt(8 * rr * rr + 1) - 3) / 4) - 1);
  const double a = static_cast<double>(scale.horizontal) / 256, b = static_cast<double>(scale.vertical) / 256;
  // Octant next to the vertical axis: x <= (v + 1) a + 1/2, y >= v b - 1/2, and y / x grows with v.
  if (v_min * b > 0.5) bounds.vertical_low = std::atan2(v_min * b - 0.5, (v_min + 1) * a + 0.5) - diagonal_margin;
  // Octant next to the horizontal axis: x >= v a - 1/2, y <= (v + 1) b + 1/2, and y / x falls with v.
  if (v_min * a > 0.5) {
    bounds.horizontal_high = std::atan2((v_min + 1) * b + 0.5, v_min * a - 0.5) + diagonal_margin;
  }
  bounds.vertical_low = std::max(bounds.vertical_low, axis_margin);
  bounds.horizontal_high = std::min(bounds.horizontal_high, quarter_turn - axis_margin);
  return bounds;
}

RunPlan run_plan(const ArcAngles& angles, double low, double high) {
  RunPlan plan;
  // Directions at or after the start: all when the start lies before the run's directions, none when it lies
  // after them; the same for the end.
  plan.from_start = angles.start <= low ? Side::all : angles.start >= high ? Side::none : Side::test;
  plan.to_end = angles.end >= high ? Side::all : angles.end <= low ? Side::none : Side::test;
  const Side a = plan.from_start, b = plan.to_end;
  if (angles.through_zero) {
    plan.kind = a == Side::all || b == Side::all ? Side::all : a == Side::none && b == Side::none ? Side::none : Side::test;
  } else {
    plan.kind = a == Side::none || b == Side::none ? Side::none : a == Side::all && b == Side::all ? Side::all : Side::test;
  }
  return plan;
}

ArcRule arc_rule(const ArcAngles& angles, i64 r, const AxisScale scale) {
  ArcRule rule{};
  rule.angles = angles;
  rule.start_x = std::llround(direction_length * std::cos(angles.start));
  rule.start_y = std::llround(direction_length * std::sin(angles.start));
  rule.end_x = std::llround(direction_length * std::cos(angles.end));
  rule.end_y = std::llround(direction_length * std::sin(angles.end));
  // The angles of the axes' directions, the same for every offset along an axis.
  static const double axis_angles[4] = {direction_of(1, 0), direction_of(0, -1), direction_of(-1, 0),
                                        direction_of(0, 1)};
  for (int a = 0; a < 4; ++a) rule.axis[a] = angles.contains(axis_angles[a]);
  // The bounds near the diagonal matter only to an end that lies off the axes.
  auto off_axes = [](double angle) { return std::fmod(angle, quarter_turn) > axis_margin; };
  const OctantBounds bounds = off_axes(angles.start) || off_axes(angles.end) ? octant_bounds(r, scale) : OctantBounds{};
  // Each octant's directions in the up-right quadrant, mirrored into the others.
  const double lows[2] = {bounds.vertical_low, axis_margin};
  const double highs[2] = {quarter_turn - axis_margin, bounds.horizontal_high};
  for (int octant = 0; octant < 2; ++octant) {
    const double low = lows[octant], high = highs[octant];
    rule.runs[octant][0] = run_plan(angles, low, high);
    rule.runs[octant][1] = run_plan(angles, 2 * quarter_turn - high, 2 * quarter_turn - low);
    rule.runs[octant][2] = run_plan(angles, 2 * quarter_turn + low, 2 * quarter_turn + high);
    rule.runs[octant][3] = run_plan(angles, 4 * quarter_turn - high, 4 * quarter_turn - low);
  }
  return rule;
}

struct Clip {
  i64 left, top, right, bottom;
};

// Both loops below walk the midpoint circle of radius r step by step; each step gives two points, the first
// octant's (u, v) and its mirror image in the diagonal (v, u), each scaled by the aspect: h and w, its
// horizontal and vertical distances from the centre, from which each quadrant takes its point. They keep every
// value in a local variable, since a pixel written through a byte pointer could otherwise be any value the
// loop reads.

// The pixels around one centre: offsets from it (y upwards) tested against the clip rectangle with one unsigned
// comparison per axis, and the index of the centre's pixel (which may lie off the screen).
struct CentredClip {
  i64 x_low, x_span, y_low, y_span, centre;

  CentredClip(const Clip& clip, i64 cx, i64 cy)
      : x_low(clip.left - cx), x_span(clip.right - clip.left), y_low(cy - clip.bottom), y_span(clip.bottom - clip.top),
        centre(cy * screen_width + cx) {}
};

inline bool inside_clip(i64 x, i64 y, i64 x_low, i64 x_span, i64 y_low, i64 y_span) {
  return static_cast<uint64_t>(x - x_low) <= static_cast<uint64_t>(x_span) &&
         static_cast<uint64_t>(y - y_low) <= static_cast<uint64_t>(y_span);
}

// The whole circle: every point inside the clip rectangle. Returns whether any pixel was set. Out of line, so that
// its loop has the registers to itself.
[[gnu::noinline]] bool draw_circle_points(uint8_t* pixels, const Clip clip, i64 cx, i64 cy, i64 r, const AxisScale scale,
                        uint8_t value) {
  const CentredClip c(clip, cx, cy);
  const i64 x_low = c.x_low, x_span = c.x_span, y_low = c.y_low, y_span = c.y_span, centre = c.centre;
  bool changed = false;
  auto put = [&](i64 x, i64 y) {
    if (!inside_clip(x, y, x_low, x_span, y_low, y_span)) return;
    pixels[static_cast<size_t>(centre + x - y * screen_width)] = value;
    changed = true;
  };
  i64 u = 0, v = r, decision = 1 - r;
  for (;;) {
    for (int octant = 0; octant < 2; ++octant) {
      const i64 h = scaled(octant == 0 ? u : v, scale.horizontal), w = scaled(octant == 0 ? v : u, scale.vertical);
      put(h, w);
      put(-h, w);
      put(-h, -w);
      put(h, -w);
    }
    if (u >= v) break;
    next_circle_point(u, v, decision);
  }
  return changed;
}

// The points along the axes (and the centre), which lie on two quadrants' edges. Returns whether any pixel was set.
[[gnu::noinline]] bool put_axis_points(uint8_t* pixels, const Clip& clip, i64 cx, i64 cy, i64 h, i64 w, uint8_t value,
                                       const ArcRule& rule) {
  bool changed = false;
  const i64 xs[4] = {h, -h, -h, h}, ys[4] = {w, w, -w, -w};
  for (int q = 0; q < 4; ++q) {
    const i64 px = cx + xs[q], py = cy - ys[q];
    if (px < clip.left || px > clip.right || py < clip.top || py > clip.bottom) continue;
    if (!rule.holds_on_axis(xs[q], ys[q])) continue;
    pixels[static_cast<size_t>(py * screen_width + px)] = value;
    changed = true;
  }
  return changed;
}

// The runs of points of one octant (one run in each quadrant) that an end divides, while the arc is drawn:
// each tests its points by the sign of a cross product with the end's direction. Since from one step to the
// next each scaled component moves by at most 1, the cross product moves by at most |x| + |y| of the end's
// direction, so a point far from an end tells how many further steps stay on its side, untested.
struct TestedRuns {
  const ArcRule* rule;
  int count = 0;
  int quadrants[4];
  Side from_start[4], to_end[4];
  i64 start_move, end_move, widest_hair;
};

// The answers of an octant's tested runs: their bits in the octant's mask, and the number of further steps
// whose answers stay the same.
struct TestedAnswers {
  unsigned mask;
  i64 steady;
};

// Tests the point of each of the octant's tested runs at (h, w), and sets or clears their bits in `mask`.
[[gnu::noinline]] TestedAnswers test_runs(const TestedRuns& runs, i64 h, i64 w, unsigned mask) {
  const ArcRule& rule = *runs.rule;
  // Beyond a hair's breadth, 8 (|x| + |y|) (2^-43 radians, well above the rounding of the angle, of the ends'
  // directions and of their vectors), the sign of a cross product tells the side of an end; within it the
  // angle decides.
  const i64 hair = 8 * (h + w);
  auto within = [hair](i64 cross) { return static_cast<uint64_t>(cross + hair) <= static_cast<uint64_t>(2 * hair); };
  // The further steps that keep a cross product beyond every point's hair.
  auto steady_steps = [&runs](i64 cross, i64 move) {
    const i64 room = (cross < 0 ? -cross : cross) - runs.widest_hair - 1;
    return room > 0 ? room / move : 0;
  };
  i64 steady = INT64_MAX;
  for (int t = 0; t < runs.count; ++t) {
    const int q = runs.quadrants[t];
    const i64 x = q == 0 || q == 3 ? h : -h, y = q < 2 ? w : -w;
    bool after_start = runs.from_start[t] == Side::all, before_end = runs.to_end[t] == Side::all, tie = false;
    if (runs.from_start[t] == Side::test) {
      const i64 cross = rule.start_x * y - rule.start_y * x;
      tie = within(cross);
      after_start = cross > 0;
      steady = std::min(steady, steady_steps(cross, runs.start_move));
    }
    if (runs.to_end[t] == Side::test) {
      const i64 cross = rule.end_x * y - rule.end_y * x;
      tie = tie || within(cross);
      before_end = cross < 0;
      steady = std::min(steady, steady_steps(cross, runs.end_move));
    }
    const bool inside = tie                         ? holds_by_angle(rule.angles, x, y)
                        : rule.angles.through_zero ? after_start || before_end
                                                    : after_start && before_end;
    if (tie) steady = 0;
    mask = inside ? mask | 1u << q : mask & ~(1u << q);
  }
  return {mask, steady};
}

// Sets up one octant of an arc before its walk: the tested runs of its quadrants in `runs`, and the bits of the
// quadrants whose runs lie wholly inside the arc in `mask`. Returns the steps before the runs are first tested:
// none, or never when there are none to test.
i64 start_octant(const ArcRule& rule, i64 r, int octant, TestedRuns& runs, unsigned& mask) {
  runs.rule = &rule;
  runs.start_move = std::abs(rule.start_x) + std::abs(rule.start_y);
  runs.end_move = std::abs(rule.end_x) + std::abs(rule.end_y);
  runs.widest_hair = 16 * (r + 1);
  for (int q = 0; q < 4; ++q) {
    const RunPlan& plan = rule.runs[octant][q];
    if (plan.kind == Side::all) mask |= 1u << q;
    if (plan.kind == Side::test) {
      runs.quadrants[runs.count] = q;
      runs.from_start[runs.count] = plan.from_start;
      runs.to_end[runs.count] = plan.to_end;
      ++runs.count;
    }
  }
  return runs.count == 0 ? INT64_MAX : 0;
}

// An arc: the points of the circle that the rule holds. Each step sets the points of the quadrants whose bit
// its octant's mask holds: the runs wholly inside the arc, and the tested runs whose last test said so.
// Returns whether any pixel was set.
[[gnu::noinline]] bool draw_arc_points(uint8_t* pixels, const Clip clip, i64 cx, i64 cy, i64 r,
                                       const AxisScale scale, uint8_t value, const ArcRule& rule) {
  const CentredClip c(clip, cx, cy);
  const i64 x_low = c.x_low, x_span = c.x_span, y_low = c.y_low, y_span = c.y_span, centre = c.centre;

  unsigned masks[2] = {0, 0};
  TestedRuns tested[2];
  i64 untested_steps[2];  // per octant: the steps left before its runs are tested again
  for (int octant = 0; octant < 2; ++octant)
    untested_steps[octant] = start_octant(rule, r, octant, tested[octant], masks[octant]);

  bool changed = false;
  auto put = [&](i64 x, i64 y) {
    if (!inside_clip(x, y, x_low, x_span, y_low, y_span)) return;
    pixels[static_cast<size_t>(centre + x - y * screen_width)] = value;
    changed = true;
  };
  // One octant's point of a step; the masks and counts stay in local variables. Inlined into both of its calls,
  // which are the loop.
  unsigned mask_0 = masks[0], mask_1 = masks[1];
  i64 untested_0 = untested_steps[0], untested_1 = untested_steps[1];
  auto visit = [&](const TestedRuns& runs, unsigned& mask, i64& untested, i64 h, i64 w)
                   __attribute__((always_inline)) {
    if (h == 0 || w == 0) {
      changed |= put_axis_points(pixels, clip, cx, cy, h, w, value, rule);
      if (runs.count != 0) untested = 0;
      return;
    }
    if (untested == 0) {
      const TestedAnswers answers = test_runs(runs, h, w, mask);
      mask = answers.mask;
      untested = answers.steady;
    } else if (untested != INT64_MAX) {
      --untested;
    }
    if (mask & 1) put(h, w);
    if (mask & 2) put(-h, w);
    if (mask & 4) put(-h, -w);
    if (mask & 8) put(h, -w);
  };
  i64 u = 0, v = r, decision = 1 - r;
  for (;;) {
    visit(tested[0], mask_0, untested_0, scaled(u, scale.horizontal), scaled(v, scale.vertical));
    visit(tested[1], mask_1, untested_1, scaled(v, scale.horizontal), scaled(u, scale.vertical));
    if (u >= v) break;
    next_circle_point(u, v, decision);
  }
  return changed;
}

}  // namespace

void raster_line(DisplayState& d, int x0, int y0, int x1, int y1, int colour) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  PixelWrite w = begin_write(d, colour);
  if (x0 == x1) {
    draw_column(w, x0, y0, y1);
    return end_write(d, w);
  }
  const i64 left = w.clip.left, right = w.clip.right, top = w.clip.top, bottom = w.clip.bottom;

  const i64 sx = x0, sy = y0;
  const i64 dx = static_cast<i64>(x1) - x0;
  const i64 dy = static_cast<i64>(y1) - y0;
  const int sign = dy < 0 ? -1 : 1;
  const i64 ady = dy < 0 ? -dy : dy;

  if (ady < dx) {
    // One step per column; the row offset never decreases with the step.
    i64 first = std::max<i64>(0, left - sx), last = std::min<i64>(dx, right - sx);
    if (first > last) return;
    auto offset = [&](i64 i) { return (4 * i * ady + 3 * dx) / (4 * dx); };
    // Where both ends lie inside the clip's rows, so does every step between: the searches would keep the range.
    if (std::min(y0, y1) < top || std::max(y0, y1) > bottom) {
      if (sign > 0) {
        first = first_step_reaching(first, last, top - sy, offset);
        last = last_step_within(first, last, bottom - sy, offset);
      } else {
        first = first_step_reaching(first, last, sy - bottom, offset);
        last = last_step_within(first, last, sy - top, offset);
      }
    }
    draw_steps(w, first, last, sx, sy, dx, ady, sign, true);
  } else {
    // One step per row; the column offset never decreases with the step.
    i64 first, last;
    if (sign > 0) {
      first = std::max<i64>(0, top - sy);
      last = std::min<i64>(ady, bottom - sy);
    } else {
      first = std::max<i64>(0, sy - bottom);
      last = std::min<i64>(ady, sy - top);
    }
    if (first > last) return;
    auto offset = [&](i64 j) { return (4 * j * dx + 3 * ady) / (4 * ady); };
    // Likewise for the clip's columns.
    if (x0 < left || x1 > right) {
      first = first_step_reaching(first, last, left - sx, offset);
      last = last_step_within(first, last, right - sx, offset);
    }
    draw_steps(w, first, last, sx, sy, ady, dx, sign, false);
  }
  end_write(d, w);
}

void raster_fill_box(DisplayState& d, int x0, int y0, int x1, int y1, int colour) {
  fill_area(d, {x0, y0, x1, y1}, viewport_area(d), colour);
}

namespace {

// What bounds a flood fill: the viewport's columns and rows, the border colour, and `limit` as fill_store_limit.
// Copied into locals of the fill, so that no pixel written can be taken for one of them.
struct FloodBounds {
  int left, right, top, bottom;
  uint8_t border_value;
  size_t limit;
};

inline PendingRun pending_run(int y, int scan_left, int scan_right, int parent_left, int parent_right,
                              int direction) {
  return {static_cast<int16_t>(y),           static_cast<int16_t>(scan_left),    static_cast<int16_t>(scan_right),
          static_cast<int16_t>(parent_left), static_cast<int16_t>(parent_right), static_cast<int8_t>(direction)};
}

// Adds the run scan_left..scan_right of row y, next to parent_left..parent_right in row y - direction, to the
// store (its `count` runs, taken last added first), unless the run is empty or its row lies outside the viewport;
// false when the store cannot grow. Inlined: it is called three times for each run painted.
inline __attribute__((always_inline)) bool add_run(RunStore& store, size_t& count, const FloodBounds& bounds, int y,
                                                   int scan_left, int scan_right, int parent_left, int parent_right,
                                                   int direction) {
  if (scan_left > scan_right || y < bounds.top || y > bounds.bottom) return true;
  if (bounds.limit != 0 && count >= bounds.limit) return false;
  if (count == store.capacity && !grow_run_store(store, count)) return false;
  store.runs[count++] = pending_run(y, scan_left, scan_right, parent_left, parent_right, direction);
  return true;
}

// Adds the rows to look at next to the run a..b just painted in the pending run's row: onwards over the whole run;
// back towards the parent row only beyond the parent run, whose own pixels all have the fill colour now.
inline __attribute__((always_inline)) bool add_runs_beside(RunStore& store, size_t& count, const FloodBounds& bounds,
                                                           const PendingRun& pending, int a, int b) {
  const int ry = pending.y, direction = pending.direction;
  return add_run(store, count, bounds, ry + direction, a, b, a, b, direction) &&
         add_run(store, count, bounds, ry - direction, a, pending.parent_left - 1, a, b, -direction) &&
         add_run(store, count, bounds, ry - direction, pending.parent_right + 1, b, a, b, -direction);
}

// What the look at a narrow run found: nothing to paint, a run painted and its rows added, the run a..b painted as
// the only run of the scan (to be followed onwards at once), or a store that could not grow.
struct NarrowRun {
  enum Kind { looked, onwards, store_full } kind;
  int a = 0, b = 0;
};

// A narrow run whose first pixel (at `scan`, not border, away from the row's ends) starts the pending run's scan:
// both ends of its run in one look at the words before and after the scan's start. When both ends are found the
// run is painted and `scan` moves past it. The only run of the scan, with nothing to look at back towards the
// parent row, would be added and taken straight back: it is left to be followed at once instead (as long as the
// store had room).
inline __attribute__((always_inline)) NarrowRun fill_narrow_run(PixelWrite& w, RunStore& store, size_t& count,
                                                                const FloodBounds& bounds, const PendingRun& pending,
                                                                const uint8_t* row, int& scan) {
  using namespace pixel_words;
  const int ry = pending.y, direction = pending.direction;
  const uint64_t pattern = low_bits * bounds.border_value;
  const uint64_t before = zero_bytes(load_word(row + scan - 8) ^ pattern) & bytes_from(bounds.left - (scan - 8));
  const uint64_t after = zero_bytes(load_word(row + scan) ^ pattern) & bytes_up_to(bounds.right - scan);
  if (before == 0 || after == 0) return {NarrowRun::looked};
  const int a = scan - 8 + highest_byte(before) + 1, b = scan + lowest_byte(after) - 1;
  scan = b + 2;
  if (!fill_run(w, ry, a, b)) return {NarrowRun::looked};
  const int onward = ry + direction;
  if (scan > pending.scan_right && a >= pending.parent_left && b <= pending.parent_right && onward >= bounds.top &&
      onward <= bounds.bottom && (bounds.limit == 0 || count < bounds.limit)) {
    return {NarrowRun::onwards, a, b};  // its row noted by the caller, with the others it follows onwards
  }
  note_rows(w, ry, ry);
  return {add_runs_beside(store, count, bounds, pending, a, b) ? NarrowRun::looked : NarrowRun::store_full};
}

// Paints every run of the pending run's row from `scan` to the end of its scan, adding the rows beside each; false
// when the store cannot grow.
inline __attribute__((always_inline)) bool fill_scan(PixelWrite& w, RunStore& store, size_t& count,
                                                     const FloodBounds& bounds, const PendingRun& pending,
                                                     const uint8_t* row, int scan) {
  const int scan_end = pending.scan_right;
  while (scan <= scan_end) {
    scan = find_other_colour(row, scan, scan_end, bounds.border_value);
    if (scan > scan_end) break;
    // A run starting at the scan's left end may reach further left; elsewhere the pixel before is border.
    int a = scan == pending.scan_left ? find_colour_leftwards(row, scan - 1, bounds.left, bounds.border_value) + 1
                                      : scan;
    int b = find_colour(row, scan, bounds.right, bounds.border_value) - 1;
    scan = b + 2;
    if (!fill_run(w, pending.y, a, b)) continue;
    note_rows(w, pending.y, pending.y);
    if (!add_runs_beside(store, count, bounds, pending, a, b)) return false;
  }
  return true;
}

// Notes the rows of the runs followed onwards from row `chain_start` until the pending run's row (not its own).
inline __attribute__((always_inline)) void note_chain(PixelWrite& w, int chain_start, const PendingRun& pending) {
  if (pending.y == chain_start) return;
  const int last = pending.y - pending.direction;
  note_rows(w, std::min(chain_start, last), std::max(chain_start, last));
}

// The flood fill from (x, y), inside the write's clip, which holds the start; `limit` as fill_store_limit. Inlined
// into its one caller, whose local write it keeps in registers, as its steps are into it.
inline __attribute__((always_inline)) bool flood_runs(PixelWrite& w, int x, int y, uint8_t border_value,
                                                      size_t limit) {
  const FloodBounds bounds{w.clip.left, w.clip.right, w.clip.top, w.clip.bottom, border_value, limit};
  uint8_t* const pixels = w.pixels;
  const uint8_t* row = pixels + static_cast<size_t>(y) * screen_width;
  if (row[x] == border_value) return true;

  // The run through the start pixel.
  const int run_left = find_colour_leftwards(row, x, bounds.left, border_value) + 1;
  const int run_right = find_colour(row, x, bounds.right, border_value) - 1;
  if (!fill_run(w, y, run_left, run_right)) return true;
  note_rows(w, y, y);

  // The store of pending runs, taken last added first. Its count is local, like the bounds.
  RunStore store;
  size_t count = 0;
  if (!add_run(store, count, bounds, y - 1, run_left, run_right, run_left, run_right, -1) ||
      !add_run(store, count, bounds, y + 1, run_left, run_right, run_left, run_right, 1)) {
    return false;
  }
  while (count != 0) {
    PendingRun pending = store.runs[--count];
    // The runs followed onwards at once go one row at a time from here: their rows are noted together, as the
    // chain ends, so that the loop that follows them notes nothing.
    const int chain_start = pending.y;
    for (;;) {  // once, and again for each run taken at once
      row = pixels + static_cast<size_t>(pending.y) * screen_width;
      int scan = pending.scan_left;
      if (row[scan] != border_value && scan >= 8 && scan + 8 <= screen_width) {
        const NarrowRun narrow = fill_narrow_run(w, store, count, bounds, pending, row, scan);
        if (narrow.kind == NarrowRun::store_full) return note_chain(w, chain_start, pending), false;
        if (narrow.kind == NarrowRun::onwards) {  // the scan's only run, followed onwards at once
          const int onward = pending.y + pending.direction;
          pending = pending_run(onward, narrow.a, narrow.b, narrow.a, narrow.b, pending.direction);
          continue;
        }
      }
      note_chain(w, chain_start, pending);
      if (!fill_scan(w, store, count, bounds, pending, row, scan)) return false;
      break;
    }
  }
  return true;
}

}  // namespace

bool raster_flood_fill(DisplayState& d, int x, int y, int fill, int border) {
  if (!inside_viewport(d, x, y)) return true;
  PixelWrite w = begin_write(d, fill);
  const bool stored = flood_runs(w, x, y, static_cast<uint8_t>(border), d.fill_store_limit);
  end_write(d, w);
  return stored;
}

void raster_arc(DisplayState& d, int cx, int cy, int r, int colour, const ArcOptions& options) {
  const AxisScale scale = aspect_scale(options);
  const bool whole = !options.start && !options.end;
  ArcAngles angles;
  angles.start = std::fabs(options.start.value_or(0.0));
  angles.end = std::fabs(options.end.value_or(two_pi));
  angles.through_zero = angles.end < angles.start;
  PixelWrite w = begin_write(d, colour);
  const Clip clip{w.clip.left, w.clip.top, w.clip.right, w.clip.bottom};
  const bool changed = whole ? draw_circle_points(w.pixels, clip, cx, cy, r, scale, w.colour)
                             : draw_arc_points(w.pixels, clip, cx, cy, r, scale, w.colour, arc_rule(angles, r, scale));
  if (changed) {
    // Every point lies within the vertical radius of the centre.
    const i64 reach = scaled(r, scale.vertical);
    note_rows(w, static_cast<int>(std::max<i64>(clip.top, cy - reach)), static_cast<int>(std::min<i64>(clip.bottom, cy + reach)));
  }
  end_write(d, w);

  // A negative angle also draws the radius to that end of the arc.
  const double horizontal_radius = static_cast<double>(r) * static_cast<double>(scale.horizontal) / 256.0;
  const double vertical_radius = static_cast<double>(r) * static_cast<double>(scale.vertical) / 256.0;
  auto draw_radius = [&](double angle) {
    int ex = cx + static_cast<int>(std::lround(horizontal_radius * std::cos(angle)));
    int ey = cy - static_cast<int>(std::lround(vertical_radius * std::sin(angle)));
    raster_line(d, cx, cy, ex, ey, colour);
  };
  if (options.start && *options.start < 0) draw_radius(angles.start);
  if (options.end && *options.end < 0) draw_radius(angles.end);
}
