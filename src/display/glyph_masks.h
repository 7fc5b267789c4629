// The font's glyphs as pixel masks: the one expansion of a glyph's rows into
// pixels, which the graphics screen paints text with and a host draws the
// text screen's cells with.
#pragma once

#include <cstdint>

#include "display/display_types.h"

// Each glyph's sixteen rows, each as the mask of its eight pixels: 0xFF bytes for ink, 0x00 for paper, the
// leftmost pixel first in memory. A row of a cell is then one 8-byte store of the mask and the colours.
struct GlyphMasks {
  uint64_t rows[256][cell_height];
  GlyphMasks();
};
extern const GlyphMasks glyph_masks;

// Eight bytes of one colour number each.
inline uint64_t repeated_colour(uint8_t colour) { return 0x0101010101010101ull * colour; }

// One pixel row of a glyph as its eight colour numbers in memory order: `ink` where the glyph is drawn, `paper`
// elsewhere.
inline uint64_t glyph_row_pixels(uint8_t character, int row, uint8_t ink, uint8_t paper) {
  const uint64_t mask = glyph_masks.rows[character][row];
  return (mask & repeated_colour(ink)) | (~mask & repeated_colour(paper));
}
