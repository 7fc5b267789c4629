// The line rule with its quarter-pixel threshold, and filled boxes. A line clips by its step range: the steps
// whose pixels lie inside the write's clip, found by search where an end lies outside it.
#include <algorithm>
#include <cstdint>

#include "display/raster.h"
#include "display/screen_writer.h"

namespace {

using i64 = int64_t;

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
    w.put_inside(static_cast<int>(x), static_cast<int>(y));
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    }
  }
  write.note_rows(static_cast<int>(std::min(first_y, y)), static_cast<int>(std::max(first_y, y)));
}

// An upright line in column x from row y0 to row y1 (in either order): its rows inside the write's clip, one
// store a row.
void draw_column(PixelWrite& w, int x, int y0, int y1) {
  const int from = std::max(std::min(y0, y1), w.clip.top), to = std::min(std::max(y0, y1), w.clip.bottom);
  if (x < w.clip.left || x > w.clip.right || from > to) return;
  for (int y = from; y <= to; ++y) w.put_inside(x, y);
  w.note_rows(from, to);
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
