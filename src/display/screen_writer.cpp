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

TextCell* cell_at(DisplayState& d, int row, int column) {
  return &d.cells[static_cast<size_t>((row - 1) * text_columns + (column - 1))];
}

}  // namespace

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

// Two cells at a time: each pixel row of the two with one store, from two of each glyph's rows read together.
void paint_glyphs(DisplayState& d, int row, int column, const uint8_t* characters, int count, int colour) {
  if (row < 1 || row > graphics_text_rows || column < 1 || column > text_columns) return;
  count = std::min(count, text_columns - column + 1);
  if (count <= 0) return;
  const uint64_t ink = repeated_colour(static_cast<uint8_t>(colour & 15));
  const MaskPair ink_pair = {ink, ink};
  uint8_t* const line = d.pixels.data() + (row - 1) * cell_height * screen_width + (column - 1) * cell_width;
  int i = 0;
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
