// The circle rule: the midpoint circle, scaled by the aspect, and its arcs, which hold the circle's points whose
// directions lie from the arc's start to its end.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "display/coordinates.h"
#include "display/raster.h"
#include "display/screen_writer.h"

namespace {

using i64 = int64_t;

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

// ---------------------------------------------------------------------------
// The whole circle

// Every point of the walk inside the write's clip: each step gives two points, the first octant's (u, v) and its
// mirror image in the diagonal (v, u), each scaled by the aspect into its horizontal and vertical distances from
// the centre, from which each quadrant takes its point. Returns whether any pixel was set. Out of line, so that its
// loop has the registers to itself; the write is copied into a local variable, so that its fields stay in registers
// too.
[[gnu::noinline]] bool draw_circle_points(const PixelWrite& write, int cx, int cy, i64 r, const AxisScale scale) {
  const PixelWrite w = write;
  bool changed = false;
  i64 u = 0, v = r, decision = 1 - r;
  for (;;) {
    for (int octant = 0; octant < 2; ++octant) {
      const int h = static_cast<int>(scaled(octant == 0 ? u : v, scale.horizontal));
      const int k = static_cast<int>(scaled(octant == 0 ? v : u, scale.vertical));
      changed |= w.put(cx + h, cy - k);
      changed |= w.put(cx - h, cy - k);
      changed |= w.put(cx - h, cy + k);
      changed |= w.put(cx + h, cy + k);
    }
    if (u >= v) break;
    next_circle_point(u, v, decision);
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Arcs, octant run by octant run

// The walk of the circle kept step by step: at step s the first octant's point is (s, v[s]), until u >= v. Small
// circles keep it on the stack.
struct CircleWalk {
  static constexpr int kept_here = 1024;
  int32_t here[kept_here];
  std::unique_ptr<int32_t[]> elsewhere;
  const int32_t* v = nullptr;
  int last = 0;  // the last step
};

void walk_circle(CircleWalk& walk, i64 r) {
  int32_t* v = walk.here;
  if (r + 2 > CircleWalk::kept_here) {
    walk.elsewhere.reset(new int32_t[static_cast<size_t>(r + 2)]);
    v = walk.elsewhere.get();
  }
  i64 u = 0, vv = r, decision = 1 - r;
  for (;;) {
    v[u] = static_cast<int32_t>(vv);
    if (u >= vv) break;
    next_circle_point(u, vv, decision);
  }
  walk.v = v;
  walk.last = static_cast<int>(u);
}

// One run of the arc's points: those of one octant (0: next to the vertical axis, 1: next to the horizontal axis)
// in one quadrant (0 up-right, 1 up-left, 2 down-left, 3 down-right), step by step.
struct OctantRun {
  const CircleWalk* walk;
  AxisScale scale;
  int octant, quadrant;

  // The point of step s as an offset from the centre, y upwards.
  i64 x(int s) const {
    const i64 h = scaled(octant == 0 ? s : walk->v[s], scale.horizontal);
    return quadrant == 0 || quadrant == 3 ? h : -h;
  }
  i64 y(int s) const {
    const i64 k = scaled(octant == 0 ? walk->v[s] : s, scale.vertical);
    return quadrant < 2 ? k : -k;
  }
};

// Steps first..last, none when first > last.
struct StepRange {
  int first, last;
};

// Whether the arc holds, by one of its ends, a point (x, y) off the axes of a run that the end's side says to
// test: at or after the start, or at or before the end, by the sign of the cross product with the end's
// direction. Within a hair's breadth of the end, 8 (|x| + |y|) (2^-43 radians, well above the rounding of the
// angle, of the ends' directions and of their vectors), the angle decides, so that ties fall exactly as it puts
// them.
bool holds_by_end(const ArcRule& rule, bool start, i64 x, i64 y) {
  const i64 cross = start ? rule.start_x * y - rule.start_y * x : rule.end_x * y - rule.end_y * x;
  const i64 hair = 8 * (std::abs(x) + std::abs(y));
  if (static_cast<uint64_t>(cross + hair) <= static_cast<uint64_t>(2 * hair)) {
    const double angle = direction_of(x, -y);
    return start ? angle >= rule.angles.start : angle <= rule.angles.end;
  }
  return start ? cross > 0 : cross < 0;
}

// The steps of `within` (off the axes) that one end holds. Along a run the points' directions only turn one way,
// so the steps it holds are those before or after one step: found by halving.
StepRange held_by_end(const ArcRule& rule, const OctantRun& run, Side side, bool start, StepRange within) {
  if (side == Side::all) return within;
  if (side == Side::none) return {within.first, within.first - 1};
  auto holds = [&](int s) { return holds_by_end(rule, start, run.x(s), run.y(s)); };
  const bool at_first = holds(within.first);
  if (at_first == holds(within.last)) return at_first ? within : StepRange{within.first, within.first - 1};
  // The first step whose answer differs from the first one's.
  int lo = within.first + 1, hi = within.last;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (holds(mid) != at_first) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return at_first ? StepRange{within.first, lo - 1} : StepRange{lo, within.last};
}

// What the arc holds of one run off the axes (its steps `within`): none, all, or the steps that its ends hold,
// both of them or, for an arc through zero, either; at most two ranges of steps.
struct HeldSteps {
  StepRange ranges[2];
  int count = 0;
};

HeldSteps held_steps(const ArcRule& rule, const OctantRun& run, StepRange within) {
  HeldSteps held;
  auto add = [&held](StepRange range) {
    if (range.first <= range.last) held.ranges[held.count++] = range;
  };
  const RunPlan& plan = rule.runs[run.octant][run.quadrant];
  if (plan.kind == Side::none || within.first > within.last) return held;
  if (plan.kind == Side::all) return add(within), held;
  const StepRange a = held_by_end(rule, run, plan.from_start, true, within);
  const StepRange b = held_by_end(rule, run, plan.to_end, false, within);
  if (!rule.angles.through_zero) return add({std::max(a.first, b.first), std::min(a.last, b.last)}), held;
  // Either end: the union of the two ranges, each of which reaches one end of `within`.
  if (a.first > a.last || b.first > b.last || a.first > b.last + 1 || b.first > a.last + 1) {
    add(a);
    add(b);
  } else {
    add({std::min(a.first, b.first), std::max(a.last, b.last)});
  }
  return held;
}

// The points of the steps `steps` of one octant in the quadrants of `quadrants` (bit q for quadrant q), inside the
// clip, each tested against it unless all of them lie inside it: each step's offsets are scaled once for all its
// quadrants, as in the whole circle. The write is copied into
// a local variable, so that its fields stay in registers (a pixel written could otherwise be taken to change them).
template <int octant, unsigned quadrants, bool inside>
bool plot_steps(const PixelWrite& write, const CircleWalk& walk, const AxisScale scale, int cx, int cy,
                StepRange steps) {
  const PixelWrite w = write;
  const int32_t* const v = walk.v;
  auto put = [](const PixelWrite& pw, int x, int y) {
    if (!inside) return pw.put(x, y);
    pw.put_inside(x, y);
    return true;
  };
  bool changed = false;
  for (int s = steps.first; s <= steps.last; ++s) {
    const int h = static_cast<int>(scaled(octant == 0 ? s : v[s], scale.horizontal));
    const int k = static_cast<int>(scaled(octant == 0 ? v[s] : s, scale.vertical));
    if (quadrants & 1) changed |= put(w, cx + h, cy - k);
    if (quadrants & 2) changed |= put(w, cx - h, cy - k);
    if (quadrants & 4) changed |= put(w, cx - h, cy + k);
    if (quadrants & 8) changed |= put(w, cx + h, cy + k);
  }
  return changed;
}

// One loop for each octant and set of quadrants, so that a step takes no test of which quadrants it plots; each
// with the points tested against the clip and without.
using PlotSteps = bool (*)(const PixelWrite&, const CircleWalk&, AxisScale, int, int, StepRange);

template <int octant, bool inside, unsigned... quadrants>
constexpr std::array<PlotSteps, 16> plots_of(std::integer_sequence<unsigned, quadrants...>) {
  return {plot_steps<octant, quadrants, inside>...};
}

constexpr std::array<PlotSteps, 16> octant_plots[2][2] = {
    {plots_of<0, false>(std::make_integer_sequence<unsigned, 16>{}),
     plots_of<0, true>(std::make_integer_sequence<unsigned, 16>{})},
    {plots_of<1, false>(std::make_integer_sequence<unsigned, 16>{}),
     plots_of<1, true>(std::make_integer_sequence<unsigned, 16>{})}};

// Whether every point of the steps `piece` of one octant in the quadrants of `quadrants` lies inside the clip.
// Along a run both offsets only grow or only shrink with the step, so its points lie within the rectangle of its two
// ends.
bool piece_inside(const PixelWrite& w, const CircleWalk& walk, const AxisScale scale, int octant, int cx, int cy,
                  StepRange piece, unsigned quadrants) {
  for (int q = 0; q < 4; ++q) {
    if ((quadrants & (1u << q)) == 0) continue;
    const OctantRun run{&walk, scale, octant, q};
    for (const int s : {piece.first, piece.last}) {
      if (!inside_area(w.clip, cx + static_cast<int>(run.x(s)), cy - static_cast<int>(run.y(s)))) return false;
    }
  }
  return true;
}

// The points off the axes (the steps `within`) of one octant that the arc holds: the steps cut where any
// quadrant's held steps begin or end, each piece plotted with the quadrants that hold all of it, its points tested
// against the clip only where an end of the piece lies outside it.
bool plot_octant(const PixelWrite& w, const ArcRule& rule, const CircleWalk& walk, const AxisScale scale, int octant,
                 int cx, int cy, StepRange within) {
  HeldSteps held[4];
  int cuts[17];
  int cut_count = 0;
  for (int q = 0; q < 4; ++q) {
    held[q] = held_steps(rule, {&walk, scale, octant, q}, within);
    for (int i = 0; i < held[q].count; ++i) {
      cuts[cut_count++] = held[q].ranges[i].first;
      cuts[cut_count++] = held[q].ranges[i].last + 1;
    }
  }
  std::sort(cuts, cuts + cut_count);
  bool changed = false;
  for (int c = 0; c + 1 < cut_count; ++c) {
    const StepRange piece{cuts[c], cuts[c + 1] - 1};
    if (piece.first > piece.last) continue;
    unsigned quadrants = 0;
    for (int q = 0; q < 4; ++q) {
      for (int i = 0; i < held[q].count; ++i) {
        if (held[q].ranges[i].first <= piece.first && piece.last <= held[q].ranges[i].last) quadrants |= 1u << q;
      }
    }
    if (quadrants == 0) continue;
    const bool inside = piece_inside(w, walk, scale, octant, cx, cy, piece, quadrants);
    changed |= octant_plots[octant][inside][quadrants](w, walk, scale, cx, cy, piece);
  }
  return changed;
}

// The points of step s of one octant that lie on an axis (and the centre), on two quadrants' edges: those on
// the axes that the arc holds. Returns whether any pixel was set.
bool put_axis_points(PixelWrite& w, const ArcRule& rule, const OctantRun& run, int cx, int cy, int s) {
  OctantRun up_right = run;
  up_right.quadrant = 0;
  const i64 h = up_right.x(s), k = up_right.y(s);
  const i64 xs[4] = {h, -h, -h, h}, ys[4] = {k, k, -k, -k};
  bool changed = false;
  for (int q = 0; q < 4; ++q) {
    if (rule.holds_on_axis(xs[q], ys[q])) changed |= w.put(cx + static_cast<int>(xs[q]), cy - static_cast<int>(ys[q]));
  }
  return changed;
}

// An arc: for each octant, the steps whose points lie on an axis (a few at its ends: the scaled component that
// is zero grows, or shrinks, with the step), then the steps between them run by run, each run plotting only the
// steps that the arc holds. Returns whether any pixel was set.
bool draw_arc_points(PixelWrite& w, int cx, int cy, i64 r, const AxisScale scale, const ArcRule& rule) {
  CircleWalk walk;
  walk_circle(walk, r);
  bool changed = false;
  for (int octant = 0; octant < 2; ++octant) {
    const OctantRun first_quadrant{&walk, scale, octant, 0};
    auto on_axis = [&](int s) { return first_quadrant.x(s) == 0 || first_quadrant.y(s) == 0; };
    StepRange off_axes{0, walk.last};
    for (; off_axes.first <= off_axes.last && on_axis(off_axes.first); ++off_axes.first) {
      changed |= put_axis_points(w, rule, first_quadrant, cx, cy, off_axes.first);
    }
    for (; off_axes.last >= off_axes.first && on_axis(off_axes.last); --off_axes.last) {
      changed |= put_axis_points(w, rule, first_quadrant, cx, cy, off_axes.last);
    }
    changed |= plot_octant(w, rule, walk, scale, octant, cx, cy, off_axes);
  }
  return changed;
}

}  // namespace

void raster_arc(DisplayState& d, int cx, int cy, int r, int colour, const ArcOptions& options) {
  const AxisScale scale = aspect_scale(options);
  const bool whole = !options.start && !options.end;
  ArcAngles angles;
  angles.start = std::fabs(options.start.value_or(0.0));
  angles.end = std::fabs(options.end.value_or(two_pi));
  angles.through_zero = angles.end < angles.start;
  PixelWrite w = begin_write(d, colour);
  const bool changed = whole ? draw_circle_points(w, cx, cy, r, scale)
                             : draw_arc_points(w, cx, cy, r, scale, arc_rule(angles, r, scale));
  if (changed) {
    // Every point lies within the vertical radius of the centre.
    const i64 reach = scaled(r, scale.vertical);
    w.note_rows(static_cast<int>(std::max<i64>(w.clip.top, cy - reach)), static_cast<int>(std::min<i64>(w.clip.bottom, cy + reach)));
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
