#include "display/screen_reading.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "display/display_state.h"
#include "display/font.h"

namespace {

// A glyph's 16 rows as two words, the key of the lookup below.
struct GlyphKey {
  uint64_t high = 0, low = 0;
  bool operator<(const GlyphKey& other) const { return high != other.high ? high < other.high : low < other.low; }
  bool operator==(const GlyphKey& other) const { return high == other.high && low == other.low; }
};

GlyphKey key_of(const uint8_t* rows) {
  GlyphKey key;
  for (int r = 0; r < 8; ++r) key.high = (key.high << 8) | rows[r];
  for (int r = 8; r < cell_height; ++r) key.low = (key.low << 8) | rows[r];
  return key;
}

// The font's glyphs by their rows, sorted; of glyphs drawn alike only the first is kept, printable ASCII first,
// so that a glyph drawn twice in the font reads as its usual character.
struct GlyphIndex {
  std::vector<std::pair<GlyphKey, int>> glyphs;
  GlyphIndex() {
    for (int pass = 0; pass < 2; ++pass)
      for (int g = 0; g < 256; ++g) {
        bool ascii = g >= 32 && g < 127;
        if (ascii == (pass == 0)) glyphs.push_back({key_of(font_glyphs[g]), g});
      }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const std::pair<GlyphKey, int>& a, const std::pair<GlyphKey, int>& b) { return a.first < b.first; });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                             [](const std::pair<GlyphKey, int>& a, const std::pair<GlyphKey, int>& b) {
                               return a.first == b.first;
                             }),
                 glyphs.end());
  }
};

// The glyph whose rows are `rows`, or -1.
int glyph_with_rows(const uint8_t (&rows)[cell_height]) {
  static const GlyphIndex index;
  GlyphKey key = key_of(rows);
  auto found = std::lower_bound(index.glyphs.begin(), index.glyphs.end(), key,
                                [](const std::pair<GlyphKey, int>& a, const GlyphKey& k) { return a.first < k; });
  return found != index.glyphs.end() && found->first == key ? found->second : -1;
}

}  // namespace

CellReading read_cell(const DisplayState& d, int row, int column) {
  if (d.mode != graphics_mode) {
    const TextCell& cell = d.cells[(row - 1) * text_columns + (column - 1)];
    return {cell.character, attribute_foreground(cell.attribute), attribute_background(cell.attribute)};
  }
  return read_cell_pixels(&d.pixels[((row - 1) * cell_height) * screen_width + (column - 1) * cell_width], screen_width);
}

CellReading read_cell_pixels(const uint8_t* pixels, int stride) {
  // The cell's colours: at most two, each with its pixel count.
  int colours[2] = {-1, -1};
  int counts[2] = {0, 0};
  for (int r = 0; r < cell_height; ++r) {
    const uint8_t* p = &pixels[r * stride];
    for (int i = 0; i < cell_width; ++i) {
      int k = p[i] == colours[0] ? 0 : p[i] == colours[1] ? 1 : colours[0] < 0 ? 0 : colours[1] < 0 ? 1 : -1;
      if (k < 0) return {};
      colours[k] = p[i];
      ++counts[k];
    }
  }
  if (colours[1] < 0) return {' ', -1, colours[0]};
  // Which of the two is the background: black first, then the colour with more pixels.
  int first_background = colours[1] == 0 || (colours[0] != 0 && counts[1] > counts[0]) ? 1 : 0;
  int weakest = -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int background = attempt == 0 ? first_background : 1 - first_background;
    uint8_t rows[cell_height] = {};
    for (int r = 0; r < cell_height; ++r) {
      const uint8_t* p = &pixels[r * stride];
      for (int i = 0; i < cell_width; ++i)
        if (p[i] != colours[background]) rows[r] |= static_cast<uint8_t>(0x80 >> i);
    }
    int g = glyph_with_rows(rows);
    if (g >= 0) return {g, colours[1 - background], colours[background]};
    if (attempt == 0) weakest = colours[1 - background];
  }
  return {-1, weakest, -1};
}

std::string read_text(const DisplayState& d, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    int c = read_cell(d, row, column + i).character;
    out.push_back(c < 0 ? '?' : static_cast<char>(c));
  }
  return out;
}
