#include "host/terminal/terminal_cells.h"

#include <utility>

#include "display/font.h"
#include "display/screen_reading.h"
#include "host/screen_colours.h"

namespace {

// The characters of the sixteen ways of filling the quarters of a cell, by the quarters filled with the
// character's colour: bit 0 upper left, bit 1 upper right, bit 2 lower left, bit 3 lower right.
constexpr uint32_t quarter_characters[16] = {
    0x0020, 0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
    0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588,
};

int squared_distance(int a, int b) {
  uint8_t ra, ga, ba, rb, gb, bb;
  palette_rgb(a, ra, ga, ba);
  palette_rgb(b, rb, gb, bb);
  int dr = ra - rb, dg = ga - gb, db = ba - bb;
  return dr * dr + dg * dg + db * db;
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

TerminalCell block_cell(const uint8_t* pixels, int stride) {
  // Pixels of each colour in each quarter.
  int counts[4][16] = {};
  bool present[16] = {};
  for (int y = 0; y < cell_height; ++y)
    for (int x = 0; x < cell_width; ++x) {
      int colour = pixels[y * stride + x] & 15;
      int quarter = (y < cell_height / 2 ? 0 : 2) + (x < cell_width / 2 ? 0 : 1);
      ++counts[quarter][colour];
      present[colour] = true;
    }
  // What showing a quarter in each colour costs.
  long cost[4][16] = {};
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 16; ++c)
      for (int k = 0; k < 16; ++k)
        if (counts[q][k] != 0) cost[q][c] += static_cast<long>(counts[q][k]) * squared_distance(k, c);

  long best_cost = -1;
  int best_ink = 0, best_paper = 0, best_quarters = 0;
  for (int paper = 0; paper < 16; ++paper) {
    if (!present[paper]) continue;
    for (int ink = paper; ink < 16; ++ink) {
      if (!present[ink]) continue;
      long total = 0;
      int quarters = 0;
      for (int q = 0; q < 4; ++q) {
        if (cost[q][ink] < cost[q][paper]) {
          total += cost[q][ink];
          quarters |= 1 << q;
        } else {
          total += cost[q][paper];
        }
      }
      if (best_cost < 0 || total < best_cost) {
        best_cost = total;
        best_ink = ink, best_paper = paper, best_quarters = quarters;
      }
    }
  }
  TerminalCell cell;
  if (best_quarters == 0 || best_quarters == 15) {
    cell.background = best_quarters == 0 ? best_paper : best_ink;
    cell.colour = cell.background;
    return cell;
  }
  // One shape for each picture: at most two quarters in the character's colour, and of two, the upper left.
  if (bit_count(best_quarters) > 2 || (bit_count(best_quarters) == 2 && (best_quarters & 1) == 0)) {
    best_quarters ^= 15;
    std::swap(best_ink, best_paper);
  }
  cell.character = quarter_characters[best_quarters];
  cell.colour = best_ink;
  cell.background = best_paper;
  return cell;
}

TerminalCell terminal_cell(const DisplayState& d, int row, int column) {
  TerminalCell cell;
  CellReading reading = read_cell(d, row, column);
  if (d.mode != graphics_mode) cell.blink = attribute_blinks(d.cells[(row - 1) * text_columns + (column - 1)].attribute);
  if (reading.character < 0) {
    return block_cell(&d.pixels[(row - 1) * cell_height * screen_width + (column - 1) * cell_width], screen_width);
  }
  cell.character = reading.character == 0 ? ' ' : cp437_to_unicode[reading.character];
  cell.background = reading.background;
  cell.colour = reading.colour < 0 ? reading.background : reading.colour;
  return cell;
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
