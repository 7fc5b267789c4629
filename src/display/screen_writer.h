// The screen writer: the one way into the graphics screen's pixels and the text screen's cells. Every write is
// clipped here, to the area it is given (the viewport for drawing, the whole screen for text and the viewport's
// border), and marks the rows it wrote; the host shows those rows again and nothing else.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "display/display_state.h"

// ---------------------------------------------------------------------------
// The changed rows

// Marks the rows top..bottom of the screen as shown written. Called by the writer's operations alone.
inline void mark_changed_rows(DisplayState& d, int top, int bottom) {
  d.changed_rows.top = std::min(d.changed_rows.top, top);
  d.changed_rows.bottom = std::max(d.changed_rows.bottom, bottom);
  d.screen_changed = true;
}

// The pixel rows that show the text rows top..bottom (counted from 1).
inline RowRange text_row_pixels(int top, int bottom) { return {(top - 1) * cell_height, bottom * cell_height - 1}; }

// ---------------------------------------------------------------------------
// Pixels, one operation at a time

// The viewport as a clip rectangle.
inline ScreenArea viewport_area(const DisplayState& d) {
  return {d.viewport_left, d.viewport_top, d.viewport_right, d.viewport_bottom};
}

inline bool inside_area(const ScreenArea& a, int x, int y) {
  return x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
}

// One pixel, if it lies inside the viewport.
void put_pixel(DisplayState& d, int x, int y, int colour);

// Every pixel of `area` (its corners in either order) that lies inside `clip` and on the screen.
void fill_area(DisplayState& d, ScreenArea area, const ScreenArea& clip, int colour);

// Moves `count` whole pixel rows from row `from` to row `to` (the two bands may overlap).
void move_pixel_rows(DisplayState& d, int to, int from, int count);

// Paints the glyphs of `count` characters into the text row `row` (counted from 1) from `column` on, in `colour`
// on black; the characters beyond the row's last column are left out.
void paint_glyphs(DisplayState& d, int row, int column, const uint8_t* characters, int count, int colour);

// The widest vectors, in bytes, that paint_glyphs paints with on this processor: 64, 32, or 16 (two cells at a
// time, on every processor).
int widest_glyph_vectors();

// paint_glyphs with vectors of at most `vector_bytes` bytes (no wider than the processor's widest), so that every
// path the processor has can be set beside the two-cell path.
void paint_glyphs_with_vectors(DisplayState& d, int row, int column, const uint8_t* characters, int count, int colour,
                               int vector_bytes);

// ---------------------------------------------------------------------------
// The text screen's cells (rows and columns counted from 1)

// `count` characters in one attribute from (row, column) on; those beyond the row's last column are left out.
void put_cells(DisplayState& d, int row, int column, const uint8_t* characters, int count, uint8_t attribute);

// Every cell of the rows top..bottom.
void fill_cell_rows(DisplayState& d, int top, int bottom, TextCell cell);

// Moves `count` whole rows of cells from row `from` to row `to` (the two bands may overlap).
void move_cell_rows(DisplayState& d, int to, int from, int count);

// ---------------------------------------------------------------------------
// A rule's run of writes: the raster rules that set pixel after pixel take one, so that their loops keep the
// pixels' address, the clip and the rows written in local variables (a write through the pixels could otherwise
// be taken to change them), and mark the rows once, at the end. Every rule clips to the write's one clip, the
// viewport as the write began: `put` tests each pixel against it; `put_inside` and `span` take pixels that the
// rule's own arithmetic has kept inside it (the line's step range, the flood fill's run searches). The rule notes
// the rows it wrote with note_rows, where it knows them best (the circle by its reach, the flood fill by chains of
// runs).

struct PixelWrite {
  uint8_t* pixels;
  ScreenArea clip;  // the viewport as the write began
  uint8_t colour;
  int top = screen_height, bottom = -1;  // the rows written so far

  // The pixel (x, y), if it lies inside the clip; true when it did. One unsigned comparison per axis: the clip,
  // the viewport, is never empty.
  bool put(int x, int y) const {
    if (static_cast<unsigned>(x - clip.left) > static_cast<unsigned>(clip.right - clip.left) ||
        static_cast<unsigned>(y - clip.top) > static_cast<unsigned>(clip.bottom - clip.top)) {
      return false;
    }
    put_inside(x, y);
    return true;
  }

  // The pixel (x, y), which lies inside the clip.
  void put_inside(int x, int y) const { pixels[static_cast<size_t>(y) * screen_width + static_cast<size_t>(x)] = colour; }

  // Paints left..right of row y, which lie inside the clip; true when any pixel changed (defined below).
  inline bool span(int y, int left, int right) const;

  // Notes rows top..bottom as written.
  void note_rows(int first, int last) {
    top = std::min(top, first);
    bottom = std::max(bottom, last);
  }
};

inline PixelWrite begin_write(DisplayState& d, int colour) {
  return {d.pixels.data(), viewport_area(d), static_cast<uint8_t>(colour)};
}

// Marks the rows the write noted.
inline void end_write(DisplayState& d, const PixelWrite& w) {
  if (w.top <= w.bottom) mark_changed_rows(d, w.top, w.bottom);
}

// ---------------------------------------------------------------------------
// Rows as words of eight pixels (the first pixel in the word's lowest byte), so that the short runs of narrow
// regions take one step: the flood fill's searches and its painting. Words lie within the row's pixels; the bytes
// beyond a search's end are masked off.

static_assert(std::endian::native == std::endian::little, "a word's lowest byte holds its first pixel");

namespace pixel_words {

constexpr uint64_t low_bits = 0x0101010101010101ull;
constexpr uint64_t seven_bits = 0x7F7F7F7F7F7F7F7Full;

inline uint64_t load_word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline void store_word(uint8_t* p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

// 0x80 in each byte of w that is zero, 0 elsewhere (byte by byte, with no carry between them).
inline uint64_t zero_bytes(uint64_t w) { return ~(((w & seven_bits) + seven_bits) | w | seven_bits); }

// The bytes 0..last of a word (all of them from last = 7 on).
inline uint64_t bytes_up_to(int last) { return last >= 7 ? ~0ull : (1ull << (8 * (last + 1))) - 1; }

// The bytes first..7 of a word (all of them for first <= 0, none from first = 8 on).
inline uint64_t bytes_from(int first) { return first <= 0 ? ~0ull : first >= 8 ? 0 : ~((1ull << (8 * first)) - 1); }

inline int lowest_byte(uint64_t w) { return __builtin_ctzll(w) / 8; }
inline int highest_byte(uint64_t w) { return (63 - __builtin_clzll(w)) / 8; }

// Whether the library's byte search beats words on a long span: natively it has vector instructions; the browser
// build's goes four bytes a step.
#ifdef __EMSCRIPTEN__
constexpr bool library_search_is_quicker = false;
#else
constexpr bool library_search_is_quicker = true;
#endif

}  // namespace pixel_words

// The first x in [from, to] of a row whose pixel is `colour`, or to + 1: words while they are few (all the way
// where the library's search is no quicker), then the library's search; the pixels of a row's end that fill no
// word one by one.
inline int find_colour(const uint8_t* row, int from, int to, uint8_t colour) {
  using namespace pixel_words;
  const uint64_t pattern = low_bits * colour;
  int x = from;
  const int most_words = !library_search_is_quicker ? screen_width / 8 : x + 64 > to ? 2 : 0;
  for (int words = 0; words < most_words && x <= to && x + 8 <= screen_width; ++words, x += 8) {
    const uint64_t hits = zero_bytes(load_word(row + x) ^ pattern) & bytes_up_to(to - x);
    if (hits != 0) return x + lowest_byte(hits);
  }
  if (x > to) return to + 1;
  if (!library_search_is_quicker) {
    while (x <= to && row[x] != colour) ++x;
    return x;
  }
  const void* hit = std::memchr(row + x, colour, static_cast<size_t>(to - x + 1));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - row) : to + 1;
}

// The first x in [from, to] whose pixel is not `colour`, or to + 1.
inline int find_other_colour(const uint8_t* row, int from, int to, uint8_t colour) {
  using namespace pixel_words;
  const uint64_t pattern = low_bits * colour;
  int x = from;
  for (; x + 8 <= to + 1; x += 8) {
    const uint64_t word = load_word(row + x);
    if (word != pattern) return x + lowest_byte(word ^ pattern);
  }
  if (x <= to && x + 8 <= screen_width) {
    const uint64_t others = (load_word(row + x) ^ pattern) & bytes_up_to(to - x);
    return others != 0 ? x + lowest_byte(others) : to + 1;
  }
  while (x <= to && row[x] == colour) ++x;
  return x;
}

// The last x in [limit, from] whose pixel is `colour`, or limit - 1.
inline int find_colour_leftwards(const uint8_t* row, int from, int limit, uint8_t colour) {
  using namespace pixel_words;
  const uint64_t pattern = low_bits * colour;
  int x = from;
  for (; x >= limit && x >= 7; x -= 8) {
    // The word of the pixels x - 7 .. x.
    const uint64_t hits = zero_bytes(load_word(row + x - 7) ^ pattern) & bytes_from(limit - (x - 7));
    if (hits != 0) return x - 7 + highest_byte(hits);
  }
  while (x >= limit && row[x] != colour) --x;
  return std::max(x, limit - 1);
}

// A span of a row in the write's colour. The flood fill notes the rows of a chain of runs together, so that the
// loop that follows a chain holds no row bounds. A span of up to 8 pixels is one word.
inline bool PixelWrite::span(int y, int left, int right) const {
  using namespace pixel_words;
  uint8_t* const row = pixels + static_cast<size_t>(y) * screen_width;
  if (right - left < 8 && left + 8 <= screen_width) {
    const uint64_t pattern = low_bits * colour, run = bytes_up_to(right - left), old = load_word(row + left);
    if (((old ^ pattern) & run) == 0) return false;
    store_word(row + left, (old & ~run) | (pattern & run));
  } else {
    if (find_other_colour(row, left, right, colour) > right) return false;
    std::memset(row + left, colour, static_cast<size_t>(right - left + 1));
  }
  return true;
}
