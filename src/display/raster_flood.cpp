// The flood-fill rule: runs of a row painted between border pixels, the rows above and below each run examined in
// their turn from a store of pending runs. The searches and the painting of a run go a word of 8 pixels at a time
// (screen_writer.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "display/coordinates.h"
#include "display/raster.h"
#include "display/screen_writer.h"

namespace {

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

// What bounds a flood fill: the write's clip (the viewport), the border colour, and `limit` as fill_store_limit.
// Copied into locals of the fill, so that no pixel written can be taken for one of them.
struct FloodBounds {
  ScreenArea clip;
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
  if (scan_left > scan_right || y < bounds.clip.top || y > bounds.clip.bottom) return true;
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
  const uint64_t before = zero_bytes(load_word(row + scan - 8) ^ pattern) & bytes_from(bounds.clip.left - (scan - 8));
  const uint64_t after = zero_bytes(load_word(row + scan) ^ pattern) & bytes_up_to(bounds.clip.right - scan);
  if (before == 0 || after == 0) return {NarrowRun::looked};
  const int a = scan - 8 + highest_byte(before) + 1, b = scan + lowest_byte(after) - 1;
  scan = b + 2;
  if (!w.span(ry, a, b)) return {NarrowRun::looked};
  const int onward = ry + direction;
  if (scan > pending.scan_right && a >= pending.parent_left && b <= pending.parent_right && onward >= bounds.clip.top &&
      onward <= bounds.clip.bottom && (bounds.limit == 0 || count < bounds.limit)) {
    return {NarrowRun::onwards, a, b};  // its row noted by the caller, with the others it follows onwards
  }
  w.note_rows(ry, ry);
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
    int a = scan == pending.scan_left ? find_colour_leftwards(row, scan - 1, bounds.clip.left, bounds.border_value) + 1
                                      : scan;
    int b = find_colour(row, scan, bounds.clip.right, bounds.border_value) - 1;
    scan = b + 2;
    if (!w.span(pending.y, a, b)) continue;
    w.note_rows(pending.y, pending.y);
    if (!add_runs_beside(store, count, bounds, pending, a, b)) return false;
  }
  return true;
}

// Notes the rows of the runs followed onwards from row `chain_start` until the pending run's row (not its own).
inline __attribute__((always_inline)) void note_chain(PixelWrite& w, int chain_start, const PendingRun& pending) {
  if (pending.y == chain_start) return;
  const int last = pending.y - pending.direction;
  w.note_rows(std::min(chain_start, last), std::max(chain_start, last));
}

// The flood fill from (x, y), inside the write's clip, which holds the start; `limit` as fill_store_limit. Inlined
// into its one caller, whose local write it keeps in registers, as its steps are into it.
inline __attribute__((always_inline)) bool flood_runs(PixelWrite& w, int x, int y, uint8_t border_value,
                                                      size_t limit) {
  const FloodBounds bounds{w.clip, border_value, limit};
  uint8_t* const pixels = w.pixels;
  const uint8_t* row = pixels + static_cast<size_t>(y) * screen_width;
  if (row[x] == border_value) return true;

  // The run through the start pixel.
  const int run_left = find_colour_leftwards(row, x, bounds.clip.left, border_value) + 1;
  const int run_right = find_colour(row, x, bounds.clip.right, border_value) - 1;
  if (!w.span(y, run_left, run_right)) return true;
  w.note_rows(y, y);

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
