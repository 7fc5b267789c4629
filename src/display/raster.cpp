// The raster rules: lines with the quarter-pixel threshold, filled boxes,
// flood fills by horizontal runs and midpoint circles with their arcs.
#include "display/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "display/coordinates.h"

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
// clipped, so every pixel drawn lies inside the viewport.
void draw_steps(DisplayState& d, i64 first, i64 last, i64 x0, i64 y0, i64 major, i64 minor, int minor_sign,
                bool x_major, int colour) {
  if (first > last) return;
  const i64 denominator = 4 * major;
  const i64 numerator = 4 * first * minor + 3 * major;
  i64 offset = numerator / denominator;
  i64 remainder = numerator % denominator;
  const i64 increment = 4 * minor;  // less than the denominator, so the offset grows by at most one per step
  const uint8_t value = static_cast<uint8_t>(colour);
  for (i64 i = first; i <= last; ++i) {
    i64 x = x_major ? x0 + i : x0 + offset;
    i64 y = x_major ? y0 + minor_sign * offset : y0 + minor_sign * i;
    d.pixels[static_cast<size_t>(y * screen_width + x)] = value;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    }
  }
  d.screen_changed = true;
}

// ---------------------------------------------------------------------------
// Flood fill: byte searches within one pixel row.

constexpr uint64_t low_bits = 0x0101010101010101ull;
constexpr uint64_t high_bits = 0x8080808080808080ull;

inline uint64_t load_word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline bool word_has_zero_byte(uint64_t w) { return ((w - low_bits) & ~w & high_bits) != 0; }

// The first x in [from, to] whose pixel is `colour`, or to + 1.
inline int find_colour(const uint8_t* row, int from, int to, uint8_t colour) {
  if (from > to) return to + 1;
  const void* hit = std::memchr(row + from, colour, static_cast<size_t>(to - from + 1));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - row) : to + 1;
}

// The first x in [from, to] whose pixel is not `colour`, or to + 1.
inline int find_other_colour(const uint8_t* row, int from, int to, uint8_t colour) {
  const uint64_t pattern = low_bits * colour;
  int x = from;
  while (x + 8 <= to + 1) {
    if (load_word(row + x) != pattern) break;
    x += 8;
  }
  while (x <= to && row[x] == colour) ++x;
  return x;
}

// The last x in [limit, from] whose pixel is `colour`, or limit - 1.
inline int find_colour_leftwards(const uint8_t* row, int from, int limit, uint8_t colour) {
  const uint64_t pattern = low_bits * colour;
  int x = from;
  while (x - 7 >= limit) {
    if (word_has_zero_byte(load_word(row + x - 7) ^ pattern)) break;
    x -= 8;
  }
  while (x >= limit && row[x] != colour) --x;
  return x;
}

// A row still to be examined: the pixels scan_left..scan_right of row y, found next to a painted run
// (parent_left..parent_right) in row y - direction.
struct PendingRun {
  int16_t y;
  int16_t scan_left, scan_right;
  int16_t parent_left, parent_right;
  int8_t direction;
};

class RunStore {
 public:
  explicit RunStore(const DisplayState& d) : limit_(d.fill_store_limit), top_(d.viewport_top), bottom_(d.viewport_bottom) {
    try {
      runs_.reserve(256);
    } catch (const std::bad_alloc&) {
    }
  }

  // Adds a run unless its row lies outside the viewport; false when the store cannot grow.
  bool add(int y, int scan_left, int scan_right, int parent_left, int parent_right, int direction) {
    if (y < top_ || y > bottom_ || scan_left > scan_right) return true;
    if (limit_ != 0 && runs_.size() >= limit_) return false;
    try {
      runs_.push_back({static_cast<int16_t>(y), static_cast<int16_t>(scan_left), static_cast<int16_t>(scan_right),
                       static_cast<int16_t>(parent_left), static_cast<int16_t>(parent_right),
                       static_cast<int8_t>(direction)});
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  bool empty() const { return runs_.empty(); }

  PendingRun take() {
    PendingRun run = runs_.back();
    runs_.pop_back();
    return run;
  }

 private:
  std::vector<PendingRun> runs_;
  size_t limit_;
  int top_, bottom_;
};

// Paints left..right of a row; true when any pixel changed.
inline bool paint_run(uint8_t* row, int left, int right, uint8_t fill) {
  if (find_other_colour(row, left, right, fill) > right) return false;
  std::memset(row + left, fill, static_cast<size_t>(right - left + 1));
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

constexpr double two_pi = 6.283185307179586476925286766559;

// The direction of a screen offset from the centre, counter-clockwise from the right, in [0, 2 pi).
inline double direction_of(i64 dx, i64 dy) {
  double angle = std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
  return angle < 0 ? angle + two_pi : angle;
}

}  // namespace

void raster_line(DisplayState& d, int x0, int y0, int x1, int y1, int colour) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const i64 left = d.viewport_left, right = d.viewport_right, top = d.viewport_top, bottom = d.viewport_bottom;
  const i64 sx = x0, sy = y0;
  const i64 dx = static_cast<i64>(x1) - x0;
  const i64 dy = static_cast<i64>(y1) - y0;
  const int sign = dy < 0 ? -1 : 1;
  const i64 ady = dy < 0 ? -dy : dy;

  if (dx == 0) {
    if (sx < left || sx > right) return;
    i64 from = std::max<i64>(std::min(y0, y1), top), to = std::min<i64>(std::max(y0, y1), bottom);
    if (from > to) return;
    for (i64 y = from; y <= to; ++y) d.pixels[static_cast<size_t>(y * screen_width + sx)] = static_cast<uint8_t>(colour);
    d.screen_changed = true;
    return;
  }

  if (ady < dx) {
    // One step per column; the row offset never decreases with the step.
    i64 first = std::max<i64>(0, left - sx), last = std::min<i64>(dx, right - sx);
    if (first > last) return;
    auto offset = [&](i64 i) { return (4 * i * ady + 3 * dx) / (4 * dx); };
    if (sign > 0) {
      first = first_step_reaching(first, last, top - sy, offset);
      last = last_step_within(first, last, bottom - sy, offset);
    } else {
      first = first_step_reaching(first, last, sy - bottom, offset);
      last = last_step_within(first, last, sy - top, offset);
    }
    draw_steps(d, first, last, sx, sy, dx, ady, sign, true, colour);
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
    first = first_step_reaching(first, last, left - sx, offset);
    last = last_step_within(first, last, right - sx, offset);
    draw_steps(d, first, last, sx, sy, ady, dx, sign, false, colour);
  }
}

void raster_fill_box(DisplayState& d, int x0, int y0, int x1, int y1, int colour) {
  int left = std::max(std::min(x0, x1), d.viewport_left), right = std::min(std::max(x0, x1), d.viewport_right);
  int top = std::max(std::min(y0, y1), d.viewport_top), bottom = std::min(std::max(y0, y1), d.viewport_bottom);
  if (left > right || top > bottom) return;
  const size_t width = static_cast<size_t>(right - left + 1);
  for (int y = top; y <= bottom; ++y) {
    std::memset(d.pixels.data() + static_cast<size_t>(y) * screen_width + left, colour, width);
  }
  d.screen_changed = true;
}

bool raster_flood_fill(DisplayState& d, int x, int y, int fill, int border) {
  if (!inside_viewport(d, x, y)) return true;
  const uint8_t fill_value = static_cast<uint8_t>(fill), border_value = static_cast<uint8_t>(border);
  const int left = d.viewport_left, right = d.viewport_right;
  uint8_t* const pixels = d.pixels.data();
  uint8_t* row = pixels + static_cast<size_t>(y) * screen_width;
  if (row[x] == border_value) return true;

  // The run through the start pixel.
  int run_left = find_colour_leftwards(row, x, left, border_value) + 1;
  int run_right = find_colour(row, x, right, border_value) - 1;
  if (!paint_run(row, run_left, run_right, fill_value)) return true;
  d.screen_changed = true;

  RunStore store(d);
  if (!store.add(y - 1, run_left, run_right, run_left, run_right, -1) ||
      !store.add(y + 1, run_left, run_right, run_left, run_right, 1)) {
    return false;
  }

  while (!store.empty()) {
    const PendingRun pending = store.take();
    const int ry = pending.y, direction = pending.direction;
    row = pixels + static_cast<size_t>(ry) * screen_width;
    int scan = pending.scan_left;
    const int scan_end = pending.scan_right;
    while (scan <= scan_end) {
      scan = find_other_colour(row, scan, scan_end, border_value);
      if (scan > scan_end) break;
      // A run starting at the scan's left end may reach further left; elsewhere the pixel before is border.
      int a = scan == pending.scan_left ? find_colour_leftwards(row, scan - 1, left, border_value) + 1 : scan;
      int b = find_colour(row, scan, right, border_value) - 1;
      scan = b + 2;
      if (!paint_run(row, a, b, fill_value)) continue;
      // Onwards over the whole run; back towards the parent row only beyond the parent run, whose own
      // pixels all have the fill colour now.
      if (!store.add(ry + direction, a, b, a, b, direction) ||
          !store.add(ry - direction, a, pending.parent_left - 1, a, b, -direction) ||
          !store.add(ry - direction, pending.parent_right + 1, b, a, b, -direction)) {
        return false;
      }
    }
  }
  return true;
}

void raster_arc(DisplayState& d, int cx, int cy, int r, int colour, const ArcOptions& options) {
  const AxisScale scale = aspect_scale(options);
  const bool whole = !options.start && !options.end;
  const double start = std::fabs(options.start.value_or(0.0));
  const double end = std::fabs(options.end.value_or(two_pi));
  const bool through_zero = end < start;

  auto within_arc = [&](i64 dx, i64 dy) {
    if (whole) return true;
    double angle = direction_of(dx, dy);
    // Angle 2 pi is the same direction as 0.
    bool inside = through_zero ? (angle >= start || angle <= end) : (angle >= start && angle <= end);
    if (!inside && angle == 0 && end >= two_pi) inside = true;
    return inside;
  };
  auto plot = [&](i64 dx, i64 dy) {
    i64 px = cx + dx, py = cy + dy;
    if (px < d.viewport_left || px > d.viewport_right || py < d.viewport_top || py > d.viewport_bottom) return;
    if (!within_arc(dx, dy)) return;
    d.pixels[static_cast<size_t>(py * screen_width + px)] = static_cast<uint8_t>(colour);
    d.screen_changed = true;
  };
  auto plot_symmetric = [&](i64 h, i64 v) {
    // h: horizontal component, v: vertical component, both before scaling.
    i64 sh = scaled(h, scale.horizontal), sv = scaled(v, scale.vertical);
    plot(sh, -sv);
    plot(-sh, -sv);
    plot(sh, sv);
    plot(-sh, sv);
  };

  i64 u = 0, v = r, decision = 1 - static_cast<i64>(r);
  for (;;) {
    plot_symmetric(u, v);
    plot_symmetric(v, u);
    if (u >= v) break;
    if (decision < 0) {
      decision += 2 * u + 3;
    } else {
      decision += 2 * (u - v) + 5;
      --v;
    }
    ++u;
  }

  // A negative angle also draws the radius to that end of the arc.
  const double horizontal_radius = static_cast<double>(r) * static_cast<double>(scale.horizontal) / 256.0;
  const double vertical_radius = static_cast<double>(r) * static_cast<double>(scale.vertical) / 256.0;
  auto draw_radius = [&](double angle) {
    int ex = cx + static_cast<int>(std::lround(horizontal_radius * std::cos(angle)));
    int ey = cy - static_cast<int>(std::lround(vertical_radius * std::sin(angle)));
    raster_line(d, cx, cy, ex, ey, colour);
  };
  if (options.start && *options.start < 0) draw_radius(start);
  if (options.end && *options.end < 0) draw_radius(end);
}
