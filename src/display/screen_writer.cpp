// The screen writer's operations on whole pixels, spans, rows, glyphs and cells, and the changed rows a host
// reads.
#include "display/screen_writer.h"

#include "display/display.h"
#include "display/display_host.h"
#include "display/glyph_masks.h"

namespace {

// Two masks side by side, for one 16-byte store.
typedef uint64_t MaskPair __attribute__((vector_size(16)));

// `rows` spans of one colour, a row apart, through the library's memset: knowing that a span is short, the
// compiler would otherwise expand it in place, a string instruction several times slower on rows this long.
[[gnu::noinline]] void fill_spans(uint8_t* p, int colour, size_t width, int rows) {
  for (int y = 0; y < rows; ++y, p += screen_width) std::memset(p, colour, width);
}

// Where the processor has 32-byte vectors (x86-64 with AVX2, asked at run time): four cells at a time, four pixel
// rows at a time. Four rows of each of four glyphs are read as one vector each and turned into the four rows of the
// four cells, each one 32-byte store. Returns how many of the `count` characters it painted (a multiple of four).
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
typedef uint64_t MaskQuad __attribute__((vector_size(32)));

[[gnu::target("avx2")]] int paint_glyph_quads(uint8_t* line, const uint8_t* characters, int count, uint64_t ink) {
  const MaskQuad inks = {ink, ink, ink, ink};
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint64_t* g0 = glyph_masks.rows[characters[i]];
    const uint64_t* g1 = glyph_masks.rows[characters[i + 1]];
    const uint64_t* g2 = glyph_masks.rows[characters[i + 2]];
    const uint64_t* g3 = glyph_masks.rows[characters[i + 3]];
    uint8_t* p = line + i * cell_width;
    for (int r = 0; r < cell_height; r += 4, p += 4 * screen_width) {
      MaskQuad m0, m1, m2, m3;  // rows r .. r + 3 of each glyph
      std::memcpy(&m0, g0 + r, sizeof m0);
      std::memcpy(&m1, g1 + r, sizeof m1);
      std::memcpy(&m2, g2 + r, sizeof m2);
      std::memcpy(&m3, g3 + r, sizeof m3);
      // Rows r and r + 1 of glyphs 0 and 2, of glyphs 1 and 3; then rows r + 2 and r + 3 likewise.
      const MaskQuad upper_02 = __builtin_shufflevector(m0, m2, 0, 1, 4, 5);
      const MaskQuad upper_13 = __builtin_shufflevector(m1, m3, 0, 1, 4, 5);
      const MaskQuad lower_02 = __builtin_shufflevector(m0, m2, 2, 3, 6, 7);
      const MaskQuad lower_13 = __builtin_shufflevector(m1, m3, 2, 3, 6, 7);
      const MaskQuad row_0 = __builtin_shufflevector(upper_02, upper_13, 0, 4, 2, 6) & inks;
      const MaskQuad row_1 = __builtin_shufflevector(upper_02, upper_13, 1, 5, 3, 7) & inks;
      const MaskQuad row_2 = __builtin_shufflevector(lower_02, lower_13, 0, 4, 2, 6) & inks;
      const MaskQuad row_3 = __builtin_shufflevector(lower_02, lower_13, 1, 5, 3, 7) & inks;
      std::memcpy(p, &row_0, sizeof row_0);
      std::memcpy(p + screen_width, &row_1, sizeof row_1);
      std::memcpy(p + 2 * screen_width, &row_2, sizeof row_2);
      std::memcpy(p + 3 * screen_width, &row_3, sizeof row_3);
    }
  }
  return i;
}

typedef uint64_t MaskOctet __attribute__((vector_size(64)));

// Rows r .. r + 3 of glyph a, then of glyph b.
[[gnu::target("avx512f"), gnu::always_inline]] inline MaskOctet two_glyphs(const uint64_t* a, const uint64_t* b, int r) {
  MaskQuad from_a, from_b;
  std::memcpy(&from_a, a + r, sizeof from_a);
  std::memcpy(&from_b, b + r, sizeof from_b);
  return __builtin_shufflevector(from_a, from_b, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Where the processor has 64-byte vectors (AVX-512): eight cells at a time, four pixel rows at a time, as above.
[[gnu::target("avx512f")]] int paint_glyph_octets(uint8_t* line, const uint8_t* characters, int count, uint64_t ink) {
  const MaskOctet inks = {ink, ink, ink, ink, ink, ink, ink, ink};
  auto glyph = [characters](int i) { return glyph_masks.rows[characters[i]]; };
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t *g0 = glyph(i), *g1 = glyph(i + 1), *g2 = glyph(i + 2), *g3 = glyph(i + 3);
    const uint64_t *g4 = glyph(i + 4), *g5 = glyph(i + 5), *g6 = glyph(i + 6), *g7 = glyph(i + 7);
    uint8_t* p = line + i * cell_width;
    for (int r = 0; r < cell_height; r += 4, p += 4 * screen_width) {
      const MaskOctet m04 = two_glyphs(g0, g4, r), m15 = two_glyphs(g1, g5, r);
      const MaskOctet m26 = two_glyphs(g2, g6, r), m37 = two_glyphs(g3, g7, r);
      // Rows r and r + 2 of glyphs 0, 1, 4, 5 and 2, 3, 6, 7; then rows r + 1 and r + 3 likewise.
      const MaskOctet even_01 = __builtin_shufflevector(m04, m15, 0, 8, 2, 10, 4, 12, 6, 14);
      const MaskOctet odd_01 = __builtin_shufflevector(m04, m15, 1, 9, 3, 11, 5, 13, 7, 15);
      const MaskOctet even_23 = __builtin_shufflevector(m26, m37, 0, 8, 2, 10, 4, 12, 6, 14);
      const MaskOctet odd_23 = __builtin_shufflevector(m26, m37, 1, 9, 3, 11, 5, 13, 7, 15);
      const MaskOctet row_0 = __builtin_shufflevector(even_01, even_23, 0, 1, 8, 9, 4, 5, 12, 13) & inks;
      const MaskOctet row_1 = __builtin_shufflevector(odd_01, odd_23, 0, 1, 8, 9, 4, 5, 12, 13) & inks;
      const MaskOctet row_2 = __builtin_shufflevector(even_01, even_23, 2, 3, 10, 11, 6, 7, 14, 15) & inks;
      const MaskOctet row_3 = __builtin_shufflevector(odd_01, odd_23, 2, 3, 10, 11, 6, 7, 14, 15) & inks;
      std::memcpy(p, &row_0, sizeof row_0);
      std::memcpy(p + screen_width, &row_1, sizeof row_1);
      std::memcpy(p + 2 * screen_width, &row_2, sizeof row_2);
      std::memcpy(p + 3 * screen_width, &row_3, sizeof row_3);
    }
  }
  return i;
}

// How many of the characters vectors of at most `vector_bytes` bytes paint (64 and 32 only where the processor
// has them).
int paint_glyphs_widely(uint8_t* line, const uint8_t* characters, int count, uint64_t ink, int vector_bytes) {
  vector_bytes = std::min(vector_bytes, widest_glyph_vectors());
  int painted = vector_bytes == 64 ? paint_glyph_octets(line, characters, count, ink) : 0;
  if (vector_bytes >= 32)
    painted += paint_glyph_quads(line + painted * cell_width, characters + painted, count - painted, ink);
  return painted;
}
#else
inline int paint_glyphs_widely(uint8_t*, const uint8_t*, int, uint64_t, int) { return 0; }
#endif

TextCell* cell_at(DisplayState& d, int row, int column) {
  return &d.cells[static_cast<size_t>((row - 1) * text_columns + (column - 1))];
}

}  // namespace

int widest_glyph_vectors() {
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
  // The processor is asked once.
  static const int widest = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
  }();
  return widest;
#else
  return 16;
#endif
}

void put_pixel(DisplayState& d, int x, int y, int colour) {
  if (!inside_area(viewport_area(d), x, y)) return;
  d.pixels[static_cast<size_t>(y) * screen_width + static_cast<size_t>(x)] = static_cast<uint8_t>(colour);
  mark_changed_rows(d, y, y);
}

void fill_area(DisplayState& d, ScreenArea area, const ScreenArea& clip, int colour) {
  const int left = std::max({std::min(area.left, area.right), clip.left, 0});
  const int right = std::min({std::max(area.left, area.right), clip.right, screen_width - 1});
  const int top = std::max({std::min(area.top, area.bottom), clip.top, 0});
  const int bottom = std::min({std::max(area.top, area.bottom), clip.bottom, screen_height - 1});
  if (left > right || top > bottom) return;
  const size_t width = static_cast<size_t>(right - left + 1);
  uint8_t* p = d.pixels.data() + static_cast<size_t>(top) * screen_width + static_cast<size_t>(left);
  if (width == 1) {
    // A column (an upright line, a side of a border): one store a row.
    for (int y = top; y <= bottom; ++y, p += screen_width) *p = static_cast<uint8_t>(colour);
  } else if (width == screen_width) {
    // Whole rows lie end to end: one span for all of them.
    fill_spans(p, colour, width * static_cast<size_t>(bottom - top + 1), 1);
  } else {
    fill_spans(p, colour, width, bottom - top + 1);
  }
  mark_changed_rows(d, top, bottom);
}

void move_pixel_rows(DisplayState& d, int to, int from, int count) {
  if (count <= 0 || to < 0 || from < 0 || to + count > screen_height || from + count > screen_height) return;
  std::memmove(&d.pixels[static_cast<size_t>(to) * screen_width], &d.pixels[static_cast<size_t>(from) * screen_width],
               static_cast<size_t>(count) * screen_width);
  mark_changed_rows(d, to, to + count - 1);
}

// Eight or four cells at a time where the processor has 64- or 32-byte vectors; otherwise, and for the rest, two cells at a time:
// each pixel row of the two with one store, from two of each glyph's rows read together.
void paint_glyphs(DisplayState& d, int row, int column, const uint8_t* characters, int count, int colour) {
  paint_glyphs_with_vectors(d, row, column, characters, count, colour, widest_glyph_vectors());
}

void paint_glyphs_with_vectors(DisplayState& d, int row, int column, const uint8_t* characters, int count, int colour,
                               int vector_bytes) {
  if (row < 1 || row > graphics_text_rows || column < 1 || column > text_columns) return;
  count = std::min(count, text_columns - column + 1);
  if (count <= 0) return;
  const uint64_t ink = repeated_colour(static_cast<uint8_t>(colour & 15));
  const MaskPair ink_pair = {ink, ink};
  uint8_t* const line = d.pixels.data() + (row - 1) * cell_height * screen_width + (column - 1) * cell_width;
  int i = paint_glyphs_widely(line, characters, count, ink, vector_bytes);
  for (; i + 2 <= count; i += 2) {
    const uint64_t* left = glyph_masks.rows[characters[i]];
    const uint64_t* right = glyph_masks.rows[characters[i + 1]];
    uint8_t* p = line + i * cell_width;
    for (int r = 0; r < cell_height; r += 2, p += 2 * screen_width) {
      MaskPair a, b;  // rows r and r + 1 of each glyph
      std::memcpy(&a, left + r, sizeof a);
      std::memcpy(&b, right + r, sizeof b);
      const MaskPair upper = __builtin_shufflevector(a, b, 0, 2) & ink_pair;
      const MaskPair lower = __builtin_shufflevector(a, b, 1, 3) & ink_pair;
      std::memcpy(p, &upper, sizeof upper);
      std::memcpy(p + screen_width, &lower, sizeof lower);
    }
  }
  if (i < count) {
    const uint64_t* glyph = glyph_masks.rows[characters[i]];
    uint8_t* p = line + i * cell_width;
    for (int r = 0; r < cell_height; ++r, p += screen_width) {
      const uint64_t pixels = glyph[r] & ink;
      std::memcpy(p, &pixels, sizeof pixels);
    }
  }
  const RowRange rows = text_row_pixels(row, row);
  mark_changed_rows(d, rows.top, rows.bottom);
}

void put_cells(DisplayState& d, int row, int column, const uint8_t* characters, int count, uint8_t attribute) {
  if (row < 1 || row > text_mode_rows || column < 1 || column > text_columns) return;
  count = std::min(count, text_columns - column + 1);
  if (count <= 0) return;
  TextCell* cell = cell_at(d, row, column);
  for (int i = 0; i < count; ++i) cell[i] = {characters[i], attribute};
  const RowRange rows = text_row_pixels(row, row);
  mark_changed_rows(d, rows.top, rows.bottom);
}

void fill_cell_rows(DisplayState& d, int top, int bottom, TextCell cell) {
  top = std::max(top, 1);
  bottom = std::min(bottom, text_mode_rows);
  if (top > bottom) return;
  std::fill(cell_at(d, top, 1), cell_at(d, bottom, 1) + text_columns, cell);
  const RowRange rows = text_row_pixels(top, bottom);
  mark_changed_rows(d, rows.top, rows.bottom);
}

void move_cell_rows(DisplayState& d, int to, int from, int count) {
  if (count <= 0 || to < 1 || from < 1 || to + count - 1 > text_mode_rows || from + count - 1 > text_mode_rows) return;
  std::memmove(cell_at(d, to, 1), cell_at(d, from, 1), static_cast<size_t>(count) * text_columns * sizeof(TextCell));
  const RowRange rows = text_row_pixels(to, to + count - 1);
  mark_changed_rows(d, rows.top, rows.bottom);
}

RowRange changed_rows(const DisplayState& d) { return d.changed_rows; }

void screen_shown(DisplayState& d) {
  d.changed_rows = {screen_height, -1};
  d.screen_changed = false;
}
