// What the crossnumber tests read from the screen and how they drive the section: the hidden cells, the
// underline cursor read from the pixels, and a host that records the screen every time the puzzle asks for a key.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"

// A grid cell, grid row and column 1 to 5.
struct GridCell {
  int row = 0, column = 0;
  bool operator==(const GridCell& other) const { return row == other.row && column == other.column; }
  bool operator!=(const GridCell& other) const { return !(*this == other); }
};

// The twelve hidden cells, in reading order.
extern const GridCell hidden_cells[12];

// Where each arrow key leads from each hidden cell.
struct Moves {
  GridCell from, right, left, up, down;
};
extern const Moves move_table[12];

int text_row_of(GridCell cell);     // 8, 10, ..., 16
int text_column_of(GridCell cell);  // 7, 11, ..., 23
std::string describe(GridCell cell);

// The underline as the screen shows it: exactly one 9-pixel colour-14 run left of the side panel, lying on the
// third pixel row of the border row under a hidden cell and starting at the cell's left edge. `error` says what is
// wrong otherwise.
struct UnderlineReading {
  bool found = false;
  GridCell cell;
  std::string error;
};
UnderlineReading read_underline(const DisplayState& d);

// A display as the section frame leaves it for a section, with the footer bar drawn.
DisplayState framed_display();

// The frame's part between two visits: the footer bar repainted, the content area cleared.
void between_visits(DisplayState& d);

// The screens of one visit: screens[i] is the screen when the puzzle asked for key i (screens[0] the page as
// entered); `left` says whether the section returned by itself before the keys ran out.
struct Visit {
  std::vector<std::vector<uint8_t>> screens;
  bool left = false;
};
Visit visit(DisplayState& d, const std::string& key_script);

// The keys of a key script (fails the test on a bad script).
std::deque<KeyEvent> keys_of(const std::string& key_script);

// The pixels of one text cell, row by row.
std::vector<uint8_t> cell_pixels(const std::vector<uint8_t>& screen, int row, int column);
