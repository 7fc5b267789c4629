#include "host/terminal/terminal_cells.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "display/display_host.h"
#include "display/font.h"
#include "display/screen_reading.h"
#include "host/common/screen_colours.h"

namespace {

// The characters of the sixteen ways of filling the quarters of a cell, by the quarters filled with the
// character's colour: bit 0 upper left, bit 1 upper right, bit 2 lower left, bit 3 lower right.
constexpr uint32_t quarter_characters[16] = {
    0x0020, 0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
    0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588,
};

// The squared RGB distances between the sixteen colours, worked out once: the block and line readings ask for
// them for every pixel colour of every cell.
struct ColourDistances {
  int squared[16][16];
  ColourDistances() {
    for (int a = 0; a < 16; ++a)
      for (int b = 0; b < 16; ++b) {
        uint8_t ra, ga, ba, rb, gb, bb;
        palette_rgb(a, ra, ga, ba);
        palette_rgb(b, rb, gb, bb);
        int dr = ra - rb, dg = ga - gb, db = ba - bb;
        squared[a][b] = dr * dr + dg * dg + db * db;
      }
  }
};

// Between two colour numbers (0-15).
int squared_distance(int a, int b) {
  static const ColourDistances distances;
  return distances.squared[a][b];
}

int bit_count(int bits) {
  int n = 0;
  for (; bits != 0; bits &= bits - 1) ++n;
  return n;
}

// The red, green and blue levels of an entry of the 256-colour palette from 16 on.
void palette_256_rgb(int index, int& red, int& green, int& blue) {
  if (index >= 232) {
    red = green = blue = 8 + 10 * (index - 232);
    return;
  }
  static constexpr int cube_levels[6] = {0, 95, 135, 175, 215, 255};
  int i = index - 16;
  red = cube_levels[i / 36];
  green = cube_levels[(i / 6) % 6];
  blue = cube_levels[i % 6];
}

}  // namespace

TerminalCell block_cell(const uint8_t* pixels, int stride) { return block_cell(pixels, stride, cell_width, cell_height); }

namespace {

// The pixels of each colour in each quarter of a block (0 upper left, 1 upper right, 2 lower left, 3 lower right),
// and the colours present in it.
struct QuarterColours {
  int counts[4][16] = {};
  bool present[16] = {};
};

QuarterColours count_quarter_colours(const uint8_t* pixels, int stride, int width, int height) {
  QuarterColours colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int colour = pixels[y * stride + x] & 15;
      int quarter = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
      ++colours.counts[quarter][colour];
      colours.present[colour] = true;
    }
  return colours;
}

// What showing each quarter in each colour costs: the sum of the squared distances of its pixels to the colour.
struct QuarterCosts {
  long cost[4][16] = {};
};

QuarterCosts quarter_costs(const QuarterColours& colours) {
  QuarterCosts costs;
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 16; ++c)
      for (int k = 0; k < 16; ++k)
        if (colours.counts[q][k] != 0)
          costs.cost[q][c] += static_cast<long>(colours.counts[q][k]) * squared_distance(k, c);
  return costs;
}

// Two colours of the block and the quarters (a bit each, as in quarter_characters) that take the first.
struct QuarterChoice {
  int ink = 0, paper = 0, quarters = 0;
};

// The pair of present colours and the quarters in each that cost least, the first such pair in the order tried.
QuarterChoice cheapest_quarters(const QuarterColours& colours, const QuarterCosts& costs) {
  long best_cost = -1;
  QuarterChoice best;
  for (int paper = 0; paper < 16; ++paper) {
    if (!colours.present[paper]) continue;
    for (int ink = paper; ink < 16; ++ink) {
      if (!colours.present[ink]) continue;
      long total = 0;
      int quarters = 0;
      for (int q = 0; q < 4; ++q) {
        if (costs.cost[q][ink] < costs.cost[q][paper]) {
          total += costs.cost[q][ink];
          quarters |= 1 << q;
        } else {
          total += costs.cost[q][paper];
        }
      }
      if (best_cost < 0 || total < best_cost) {
        best_cost = total;
        best = {ink, paper, quarters};
      }
    }
  }
  return best;
}

// The cell that shows a choice: a space on its colour where one colour takes every quarter, else the quarter
// character, one shape for each picture: at most two quarters in the character's colour, and of two, the upper left.
TerminalCell quarter_cell(QuarterChoice choice) {
  TerminalCell cell;
  if (choice.quarters == 0 || choice.quarters == 15) {
    cell.background = choice.quarters == 0 ? choice.paper : choice.ink;
    cell.colour = cell.background;
    return cell;
  }
  if (bit_count(choice.quarters) > 2 || (bit_count(choice.quarters) == 2 && (choice.quarters & 1) == 0)) {
    choice.quarters ^= 15;
    std::swap(choice.ink, choice.paper);
  }
  cell.character = quarter_characters[choice.quarters];
  cell.colour = choice.ink;
  cell.background = choice.paper;
  return cell;
}

}  // namespace

TerminalCell block_cell(const uint8_t* pixels, int stride, int width, int height) {
  const QuarterColours colours = count_quarter_colours(pixels, stride, width, height);
  return quarter_cell(cheapest_quarters(colours, quarter_costs(colours)));
}

namespace {

// A cell's pixels, copied so that what belongs to another cell can be taken out of them.
struct CellPixels {
  uint8_t p[cell_height][cell_width];
};

CellPixels pixels_of(const DisplayState& d, int row, int column) {
  CellPixels cell;
  for (int y = 0; y < cell_height; ++y)
    std::memcpy(cell.p[y],
                &screen_pixels(d)[static_cast<size_t>((row - 1) * cell_height + y) * screen_width +
                                  (column - 1) * cell_width],
                cell_width);
  return cell;
}

// An underline lies in this many top rows of the cell below its glyph.
constexpr int underline_rows = 6;
// It covers the glyph's cell and the first pixel of the next.
constexpr int underline_length = cell_width + 1;
// What a cell's reading looks at below it: the underline's rows and the row under the last of them.
static_assert(underline_reach == underline_rows + 1);

// The pixel row, in the cell below the cell at (row, column), of the underline under it, or -1: the mark of the
// cursor that the page declared, when it is a row of underline_length pixels from the cell's left edge in the top
// underline_rows rows of the cell below.
int underline_under(const DisplayState& d, int row, int column) {
  const DeclaredCursor* cursor = declared_cursor(d);
  if (cursor == nullptr || screen_mode(d) != graphics_mode || row < 1 || row >= graphics_text_rows || column < 1 ||
      column > text_columns)
    return -1;
  const ScreenArea& mark = cursor->mark_area;
  const int r = mark.top - row * cell_height;
  if (mark.left != (column - 1) * cell_width || mark.right != mark.left + underline_length - 1 ||
      mark.bottom != mark.top || r < 0 || r >= underline_rows)
    return -1;
  return r;
}

// The colour of the declared cursor's mark, as drawn; -1 without one.
int mark_colour(const DisplayState& d) {
  const DeclaredCursor* cursor = declared_cursor(d);
  if (cursor == nullptr) return -1;
  const ScreenArea& mark = cursor->mark_area;
  if (mark.left < 0 || mark.left >= screen_width || mark.top < 0 || mark.top >= screen_height) return -1;
  return screen_pixels(d)[static_cast<size_t>(mark.top) * screen_width + mark.left];
}

// An underlined cell as the terminal draws it, the line in the cell's colour: a blank takes the mark's colour, and
// a colour that its background would hide gives way to one that shows on it, so that the cursor shows on an
// empty square at every colour depth.
void show_underline(const DisplayState& d, TerminalCell& cell) {
  if (!cell.underline) return;
  const int mark = mark_colour(d);
  if (cell.character == ' ' && mark >= 0) cell.colour = mark;
  if (cell.colour == cell.background) cell.colour = cell.background == 15 ? 0 : 15;
}

// The small texts a page declares (the crossword's clue numbers): each drawn in one colour on its ground.
struct SmallTextLook {
  int ink = -1, ground = -1;
};

// The colours of a small text: its ground the commonest colour of the pixels just around its area, its ink the
// commonest other colour within it.
SmallTextLook small_text_look(const DisplayState& d, const ScreenArea& area) {
  const std::span<const uint8_t> pixels = screen_pixels(d);
  int around[16] = {}, within[16] = {};
  for (int y = std::max(area.top - 1, 0); y <= std::min(area.bottom + 1, screen_height - 1); ++y)
    for (int x = std::max(area.left - 1, 0); x <= std::min(area.right + 1, screen_width - 1); ++x) {
      const int colour = pixels[static_cast<size_t>(y) * screen_width + x] & 15;
      const bool inside = y >= area.top && y <= area.bottom && x >= area.left && x <= area.right;
      ++(inside ? within : around)[colour];
    }
  SmallTextLook look;
  look.ground = static_cast<int>(std::max_element(around, around + 16) - around);
  within[look.ground] = 0;
  const int ink = static_cast<int>(std::max_element(within, within + 16) - within);
  look.ink = within[ink] > 0 ? ink : look.ground;
  return look;
}

// The declared small texts of the graphics screen, or none.
std::span<const SmallText> small_texts(const DisplayState& d) {
  const KeyOffer* offer = key_offer(d);
  if (offer == nullptr || screen_mode(d) != graphics_mode) return {};
  return offer->small_texts;
}

// Paints the declared small texts out of a cell's pixels, each in its ground; whether any lay in the cell.
bool paint_out_small_texts(const DisplayState& d, int row, int column, CellPixels& cell) {
  const int left = (column - 1) * cell_width, top = (row - 1) * cell_height;
  bool painted = false;
  for (const SmallText& text : small_texts(d)) {
    const ScreenArea& a = text.area;
    if (a.right < left || a.left >= left + cell_width || a.bottom < top || a.top >= top + cell_height) continue;
    const SmallTextLook look = small_text_look(d, a);
    for (int y = std::max(a.top, top); y <= std::min(a.bottom, top + cell_height - 1); ++y)
      for (int x = std::max(a.left, left); x <= std::min(a.right, left + cell_width - 1); ++x)
        cell.p[y - top][x - left] = static_cast<uint8_t>(look.ground);
    painted = true;
  }
  return painted;
}

// The cell's pixels without the declared small texts (in their ground) and the declared cursor's mark under the
// cell above it (its pixels become black, the colour the puzzles erase it with); `cleaned` whether there was any.
CellPixels pixels_without_underlines(const DisplayState& d, int row, int column, bool& cleaned) {
  CellPixels cell = pixels_of(d, row, column);
  cleaned = paint_out_small_texts(d, row, column, cell);
  if (row < 2) return cell;
  int y = underline_under(d, row - 1, column);
  if (y >= 0) {
    std::memset(cell.p[y], 0, cell_width);
    cleaned = true;
  }
  y = underline_under(d, row - 1, column - 1);
  if (y >= 0) {
    cell.p[y][0] = 0;
    cleaned = true;
  }
  return cell;
}

// The arms of a box-drawing character: 0 none, 1 a single line, 2 a double one.
struct BoxArms {
  int up = 0, down = 0, left = 0, right = 0;
  int key() const { return ((up * 3 + down) * 3 + left) * 3 + right; }
};

// The number of groups of adjacent flags among `n`, 3 when a group is thicker than two.
int line_groups(const bool* flags, int n) {
  int groups = 0;
  for (int i = 0; i < n;) {
    if (!flags[i]) {
      ++i;
      continue;
    }
    int start = i;
    while (i < n && flags[i]) ++i;
    if (i - start > 2) return 3;
    ++groups;
  }
  return groups;
}

// The arms that the set pixels of `mask` make, if every one of them lies on a straight line of one or two
// pixels' width that runs from an edge of the cell: horizontally at least 3 pixels, vertically at least 6.
bool box_arms(const bool (&mask)[cell_height][cell_width], BoxArms& arms) {
  bool explained[cell_height][cell_width] = {};
  bool left[cell_height] = {}, right[cell_height] = {}, up[cell_width] = {}, down[cell_width] = {};
  bool any = false;
  for (int y = 0; y < cell_height; ++y) {
    int from_left = 0, from_right = 0;
    while (from_left < cell_width && mask[y][from_left]) ++from_left;
    while (from_right < cell_width && mask[y][cell_width - 1 - from_right]) ++from_right;
    if (from_left >= 3) {
      left[y] = true;
      for (int x = 0; x < from_left; ++x) explained[y][x] = true;
    }
    if (from_right >= 3) {
      right[y] = true;
      for (int x = cell_width - from_right; x < cell_width; ++x) explained[y][x] = true;
    }
  }
  for (int x = 0; x < cell_width; ++x) {
    int from_top = 0, from_bottom = 0;
    while (from_top < cell_height && mask[from_top][x]) ++from_top;
    while (from_bottom < cell_height && mask[cell_height - 1 - from_bottom][x]) ++from_bottom;
    if (from_top >= 6) {
      up[x] = true;
      for (int y = 0; y < from_top; ++y) explained[y][x] = true;
    }
    if (from_bottom >= 6) {
      down[x] = true;
      for (int y = cell_height - from_bottom; y < cell_height; ++y) explained[y][x] = true;
    }
  }
  for (int y = 0; y < cell_height; ++y)
    for (int x = 0; x < cell_width; ++x) {
      if (mask[y][x] && !explained[y][x]) return false;
      any = any || mask[y][x];
    }
  if (!any) return false;
  arms.up = line_groups(up, cell_width);
  arms.down = line_groups(down, cell_width);
  arms.left = line_groups(left, cell_height);
  arms.right = line_groups(right, cell_height);
  return arms.up <= 2 && arms.down <= 2 && arms.left <= 2 && arms.right <= 2;
}

// The box-drawing characters by their arms, taken from the font's own box-drawing glyphs, and the light arms
// alone; and the arms of each.
struct BoxCharacters {
  std::vector<std::pair<int, uint32_t>> by_arms;     // key, character
  std::vector<std::pair<uint32_t, BoxArms>> arms_of;  // character, arms
  BoxCharacters() {
    for (int g = 0xB3; g <= 0xDA; ++g) {
      bool mask[cell_height][cell_width];
      for (int y = 0; y < cell_height; ++y)
        for (int x = 0; x < cell_width; ++x) mask[y][x] = (font_glyphs[g][y] & (0x80 >> x)) != 0;
      BoxArms arms;
      if (box_arms(mask, arms)) add(arms, cp437_to_unicode[g]);
    }
    add({0, 0, 1, 0}, 0x2574);
    add({1, 0, 0, 0}, 0x2575);
    add({0, 0, 0, 1}, 0x2576);
    add({0, 1, 0, 0}, 0x2577);
  }
  void add(const BoxArms& arms, uint32_t character) {
    if (character_of(arms) != 0) return;
    by_arms.push_back({arms.key(), character});
    arms_of.push_back({character, arms});
  }
  uint32_t character_of(const BoxArms& arms) const {
    for (const auto& entry : by_arms)
      if (entry.first == arms.key()) return entry.second;
    return 0;
  }
  bool arms_of_character(uint32_t character, BoxArms& arms) const {
    for (const auto& entry : arms_of)
      if (entry.first == character) {
        arms = entry.second;
        return true;
      }
    return false;
  }
};

const BoxCharacters& box_characters() {
  static const BoxCharacters characters;
  return characters;
}

// The character of a line along one edge of the cell and nothing else, or 0.
uint32_t edge_line(const bool (&mask)[cell_height][cell_width]) {
  bool rows[cell_height] = {}, columns[cell_width] = {};
  for (int y = 0; y < cell_height; ++y)
    for (int x = 0; x < cell_width; ++x)
      if (mask[y][x]) rows[y] = columns[x] = true;
  auto full_row = [&](int y) {
    for (int x = 0; x < cell_width; ++x)
      if (!mask[y][x]) return false;
    return true;
  };
  auto full_column = [&](int x) {
    for (int y = 0; y < cell_height; ++y)
      if (!mask[y][x]) return false;
    return true;
  };
  auto only = [](const bool* flags, int n, int from, int to) {
    bool some = false;
    for (int i = 0; i < n; ++i) {
      if (flags[i] && (i < from || i > to)) return false;
      some = some || flags[i];
    }
    return some;
  };
  if (only(rows, cell_height, 0, 1) && full_row(0) && (!rows[1] || full_row(1))) return 0x2594;  // upper one eighth
  if (only(rows, cell_height, cell_height - 2, cell_height - 1) && full_row(cell_height - 1) &&
      (!rows[cell_height - 2] || full_row(cell_height - 2)))
    return 0x2581;  // lower one eighth
  if (only(columns, cell_width, 0, 0) && full_column(0)) return 0x258F;                              // left one eighth
  if (only(columns, cell_width, cell_width - 1, cell_width - 1) && full_column(cell_width - 1)) return 0x2595;  // right
  return 0;
}

// The colour of `colours` (pixels where `use` is set) with the least sum of squared distances to them; -1 when
// none is used.
int nearest_colour_of(const CellPixels& cell, const bool (&use)[cell_height][cell_width], int x0, int y0, int width,
                      int height) {
  int counts[16] = {};
  bool any = false;
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x)
      if (use[y][x]) ++counts[cell.p[y][x] & 15], any = true;
  if (!any) return -1;
  long best_cost = -1;
  int best = 0;
  for (int c = 0; c < 16; ++c) {
    if (counts[c] == 0) continue;
    long cost = 0;
    for (int k = 0; k < 16; ++k)
      if (counts[k] != 0) cost += static_cast<long>(counts[k]) * squared_distance(k, c);
    if (best_cost < 0 || cost < best_cost) best_cost = cost, best = c;
  }
  return best;
}

// A cell read as straight lines: the lines' character and colour, the pixels they cover, and the arms.
struct LineCell {
  uint32_t character = 0;  // 0: the cell is not lines
  int colour = 0, background = 0;
  bool mask[cell_height][cell_width] = {};
  BoxArms arms;
};

LineCell line_cell(const CellPixels& cell) {
  int counts[16] = {};
  for (const auto& row : cell.p)
    for (uint8_t p : row) ++counts[p & 15];
  LineCell best;
  int best_count = 0;
  for (int colour = 0; colour < 16; ++colour) {
    if (counts[colour] == 0 || counts[colour] <= best_count || counts[colour] == cell_width * cell_height) continue;
    LineCell candidate;
    for (int y = 0; y < cell_height; ++y)
      for (int x = 0; x < cell_width; ++x) candidate.mask[y][x] = (cell.p[y][x] & 15) == colour;
    uint32_t character = edge_line(candidate.mask);
    if (character == 0 && box_arms(candidate.mask, candidate.arms))
      character = box_characters().character_of(candidate.arms);
    if (character == 0) continue;
    candidate.character = character;
    candidate.colour = colour;
    best = candidate;
    best_count = counts[colour];
  }
  if (best.character != 0) {
    bool rest[cell_height][cell_width];
    for (int y = 0; y < cell_height; ++y)
      for (int x = 0; x < cell_width; ++x) rest[y][x] = !best.mask[y][x];
    best.background = nearest_colour_of(cell, rest, 0, 0, cell_width, cell_height);
  }
  return best;
}

// Whether `mask` is the font's own glyph of the box-drawing character.
bool font_box_glyph(uint32_t character, const bool (&mask)[cell_height][cell_width]) {
  for (int g = 0xB3; g <= 0xDA; ++g) {
    if (cp437_to_unicode[g] != character) continue;
    for (int y = 0; y < cell_height; ++y)
      for (int x = 0; x < cell_width; ++x)
        if (mask[y][x] != ((font_glyphs[g][y] & (0x80 >> x)) != 0)) return false;
    return true;
  }
  return false;
}

bool shade_character(uint32_t c) { return c >= 0x2591 && c <= 0x2593; }
bool block_element(uint32_t c) { return c >= 0x2580 && c <= 0x259F; }

enum class CellKind { glyph, lines, blocks };

// The cell read as a glyph, as lines or as blocks (`kind`); `pixels` are the ones read, `lines` which lines.
TerminalCell read_terminal_cell(const DisplayState& d, int row, int column, CellPixels& pixels, LineCell& lines,
                                CellKind& kind) {
  TerminalCell cell;
  CellReading reading;
  if (screen_mode(d) != graphics_mode) {
    reading = read_cell(d, row, column);
    cell.blink = attribute_blinks(screen_cells(d)[(row - 1) * text_columns + (column - 1)].attribute);
  } else {
    bool cleaned = false;
    pixels = pixels_without_underlines(d, row, column, cleaned);
    reading = cleaned ? read_cell_pixels(&pixels.p[0][0], cell_width) : read_cell(d, row, column);
    // The cell the page's declared cursor stands over, whatever it holds.
    cell.underline = underline_under(d, row, column) >= 0;
  }
  kind = CellKind::glyph;
  if (reading.character >= 0) {
    cell.character = reading.character == 0 ? ' ' : cp437_to_unicode[reading.character];
    cell.background = reading.background;
    cell.colour = reading.colour < 0 ? reading.background : reading.colour;
  } else {
    lines = line_cell(pixels);
    kind = lines.character != 0 ? CellKind::lines : CellKind::blocks;
    const bool underline = cell.underline;
    if (lines.character != 0) {
      cell.character = lines.character;
      cell.colour = lines.colour;
      cell.background = lines.background;
    } else {
      cell = block_cell(&pixels.p[0][0], cell_width);
      cell.underline = underline;
    }
  }
  show_underline(d, cell);
  return cell;
}

}  // namespace

TerminalCell terminal_cell(const DisplayState& d, int row, int column) {
  CellPixels pixels;
  LineCell lines;
  CellKind kind;
  return read_terminal_cell(d, row, column, pixels, lines, kind);
}

namespace {

constexpr int half_width = cell_width / 2, half_height = cell_height / 2;

// The terminal cell of one quarter of a screen cell at twice the size: finer blocks of its pixels in `from`.
TerminalCell finer_blocks(const CellPixels& from, int quarter) {
  return block_cell(&from.p[(quarter / 2) * half_height][(quarter % 2) * half_width], cell_width, half_width,
                    half_height);
}

// The 2 x 2 terminal cells of lines where the font draws its box-drawing characters (`cell`, read as lines or
// as the font's glyph of one, whose arms are `arms`): the character in the upper left cell, its right and lower
// arms carried on beside and below it, each on the colour nearest to the quarter's other pixels; finer blocks of
// the rest where no arm runs.
void doubled_lines(const CellPixels& pixels, const LineCell& lines, const TerminalCell& cell, BoxArms arms,
                   TerminalCell out[4]) {
  bool mask[cell_height][cell_width];
  int colour = cell.colour, background = cell.background;
  if (lines.character != 0) {
    arms = lines.arms;
    std::memcpy(mask, lines.mask, sizeof mask);
  } else {
    for (int y = 0; y < cell_height; ++y)
      for (int x = 0; x < cell_width; ++x) mask[y][x] = pixels.p[y][x] == colour;
  }
  bool rest[cell_height][cell_width];
  CellPixels without_lines = pixels;
  for (int y = 0; y < cell_height; ++y)
    for (int x = 0; x < cell_width; ++x) {
      rest[y][x] = !mask[y][x];
      if (mask[y][x]) without_lines.p[y][x] = static_cast<uint8_t>(background);
    }
  auto piece = [&](int quarter, uint32_t character) {
    int x0 = (quarter % 2) * half_width, y0 = (quarter / 2) * half_height;
    int behind = nearest_colour_of(pixels, rest, x0, y0, half_width, half_height);
    out[quarter] = TerminalCell{character, colour, behind < 0 ? background : behind, cell.blink, false};
  };
  piece(0, cell.character);
  out[0].underline = cell.underline;
  if (arms.right != 0) piece(1, arms.right == 2 ? 0x2550 : 0x2500);
  else out[1] = finer_blocks(without_lines, 1);
  if (arms.down != 0) piece(2, arms.down == 2 ? 0x2551 : 0x2502);
  else out[2] = finer_blocks(without_lines, 2);
  out[3] = finer_blocks(without_lines, 3);
}

}  // namespace

namespace {

// Puts the digits of the declared small texts into the 2 x 2 cells of the screen cell at (row, column), one digit
// to a terminal cell (4 x 8 screen pixels), from the cell that holds the first digit's middle, in the text's ink
// on its ground.
void write_small_texts_doubled(const DisplayState& d, int row, int column, TerminalCell out[4]) {
  constexpr int piece_width = cell_width / 2, piece_height = cell_height / 2;
  for (const SmallText& text : small_texts(d)) {
    const ScreenArea& a = text.area;
    const int y = (a.top + a.bottom) / 2 / piece_height;
    if (y / 2 != row - 1) continue;
    const int first = (a.left + 1) / piece_width;
    for (size_t i = 0; i < text.text.size(); ++i) {
      const int x = first + static_cast<int>(i);
      if (x / 2 != column - 1) continue;
      const SmallTextLook look = small_text_look(d, a);
      const char c = text.text[i];
      out[(y % 2) * 2 + x % 2] = TerminalCell{static_cast<uint32_t>(static_cast<unsigned char>(c) < 0x80 ? c : '?'),
                                              look.ink, look.ground, false, false};
    }
  }
}

// The cells of a cell at twice the size, before the small texts are written into them.
void doubled_cells(const DisplayState& d, int row, int column, TerminalCell out[4]);

}  // namespace

void terminal_cells_doubled(const DisplayState& d, int row, int column, TerminalCell out[4]) {
  doubled_cells(d, row, column, out);
  // The cursor's underline stays on the cell that shows the square's glyph, visible on it.
  for (int q = 0; q < 4; ++q) out[q].underline = false;
  if (screen_mode(d) == graphics_mode && underline_under(d, row, column) >= 0) {
    out[0].underline = true;
    show_underline(d, out[0]);
  }
  write_small_texts_doubled(d, row, column, out);
}

namespace {

void doubled_cells(const DisplayState& d, int row, int column, TerminalCell out[4]) {
  CellPixels pixels;
  LineCell lines;
  CellKind kind;
  TerminalCell cell = read_terminal_cell(d, row, column, pixels, lines, kind);
  BoxArms arms;
  bool graphics = screen_mode(d) == graphics_mode;
  if (kind == CellKind::blocks || (kind == CellKind::glyph && graphics && block_element(cell.character) &&
                                   !shade_character(cell.character))) {
    for (int q = 0; q < 4; ++q) out[q] = finer_blocks(pixels, q);
    return;
  }
  if (kind == CellKind::glyph && !(graphics && box_characters().arms_of_character(cell.character, arms))) {
    // A glyph in the upper left cell; a blank or a shade in all four.
    TerminalCell blank = cell;
    if (cell.character != ' ' && !shade_character(cell.character)) blank.character = ' ', blank.colour = cell.background;
    blank.underline = false;
    out[0] = cell;
    out[1] = out[2] = out[3] = blank;
    return;
  }
  if (kind == CellKind::lines && !font_box_glyph(lines.character, lines.mask)) {
    // Lines away from where the font draws them are finer blocks at this size.
    for (int q = 0; q < 4; ++q) out[q] = finer_blocks(pixels, q);
    return;
  }
  doubled_lines(pixels, lines, cell, arms, out);
}

}  // namespace

RowRange text_rows_to_read(int mode, RowRange changed) {
  const int rows = mode == graphics_mode ? graphics_text_rows : text_mode_rows;
  const int top = std::max(changed.top, 0), bottom = std::min(changed.bottom, rows * cell_height - 1);
  if (top > bottom) return {1, 0};
  int first = top / cell_height + 1, last = bottom / cell_height + 1;
  if (mode == graphics_mode) {
    if (top % cell_height < underline_reach) --first;  // a glyph above whose underline the band may hold
    ++last;                                               // a cell read without the underline of a glyph in the band
  }
  return {std::max(first, 1), std::min(last, rows)};
}

void start_shown_cells(ShownCells& shown, int rows, int scale) {
  shown.rows = rows;
  shown.scale = scale;
  shown.cells.assign(static_cast<size_t>(rows * scale) * shown.width(), TerminalCell{0, -1, -1, false, false});
}

namespace {

// Brings the shown terminal cell at `at` (x its column) to `cell`; whether it must be written.
bool take_cell(ShownCells& shown, size_t at, int x, TerminalCell& cell) {
  const TerminalCell& before = shown.cells[at];
  if (cell.character == ' ' && !cell.underline) {
    // A blank shows no strokes: it keeps the colour of the cell before it, so that no colour change is sent.
    if (before.character == ' ' && !before.underline && before.background == cell.background &&
        before.blink == cell.blink)
      return false;
    if (x > 0 && shown.cells[at - 1].background == cell.background) cell.colour = shown.cells[at - 1].colour;
  }
  if (cell == before) return false;
  shown.cells[at] = cell;
  return true;
}

}  // namespace

std::vector<CellWrite> update_shown_cells(const DisplayState& d, ShownCells& shown, RowRange text_rows) {
  std::vector<CellWrite> writes;
  const int scale = shown.scale, width = shown.width();
  for (int row = std::max(text_rows.top, 1); row <= std::min(text_rows.bottom, shown.rows); ++row)
    for (int column = 1; column <= text_columns; ++column) {
      TerminalCell cells[4];
      if (scale == 2) terminal_cells_doubled(d, row, column, cells);
      else cells[0] = terminal_cell(d, row, column);
      for (int q = 0; q < scale * scale; ++q) {
        const int y = (row - 1) * scale + q / 2, x = (column - 1) * scale + q % 2;
        if (take_cell(shown, static_cast<size_t>(y) * width + x, x, cells[q])) writes.push_back({y, x, cells[q]});
      }
    }
  return writes;
}

int nearest_256_colour(int colour) {
  uint8_t red, green, blue;
  palette_rgb(colour, red, green, blue);
  int best = 16, best_distance = -1;
  for (int index = 16; index < 256; ++index) {
    int r, g, b;
    palette_256_rgb(index, r, g, b);
    int distance = (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    if (best_distance < 0 || distance < best_distance) best = index, best_distance = distance;
  }
  return best;
}

int ansi_colour(int colour) {
  static constexpr int ansi_of_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi_of_colour[colour & 7];
}

namespace {

// 0 dark, 1 normal, 2 bright.
int monochrome_level(int colour) { return colour == 0 ? 0 : colour >= 9 ? 2 : 1; }

}  // namespace

MonochromeLook monochrome_look(const TerminalCell& cell) {
  int paper = monochrome_level(cell.background);
  int ink = cell.character == ' ' ? paper : monochrome_level(cell.colour);
  MonochromeLook look;
  if (cell.character == ' ' || ink < paper) {
    // The background is what shows: a lit cell, or the character cut out of one.
    look.reverse = paper > 0;
    look.bold = paper == 2;
  } else {
    look.bold = ink == 2;
  }
  return look;
}
