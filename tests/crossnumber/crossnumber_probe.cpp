#include "crossnumber/crossnumber_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "crossnumber/crossnumber.h"
#include "host/common/key_script.h"
#include "shell/section_frame.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

const GridCell hidden_cells[12] = {{1, 2}, {1, 4}, {2, 1}, {2, 3}, {2, 5}, {3, 2},
                                   {3, 4}, {4, 1}, {4, 3}, {4, 5}, {5, 2}, {5, 4}};

const Moves move_table[12] = {
    {{1, 2}, {1, 4}, {2, 1}, {5, 2}, {3, 2}}, {{1, 4}, {2, 5}, {1, 2}, {5, 4}, {3, 4}},
    {{2, 1}, {2, 3}, {3, 2}, {4, 1}, {4, 1}}, {{2, 3}, {2, 5}, {2, 1}, {4, 3}, {4, 3}},
    {{2, 5}, {3, 4}, {2, 3}, {4, 5}, {4, 5}}, {{3, 2}, {3, 4}, {4, 1}, {1, 2}, {5, 2}},
    {{3, 4}, {4, 5}, {3, 2}, {1, 4}, {5, 4}}, {{4, 1}, {4, 3}, {5, 2}, {2, 1}, {2, 1}},
    {{4, 3}, {4, 5}, {4, 1}, {2, 3}, {2, 3}}, {{4, 5}, {5, 4}, {4, 3}, {2, 5}, {2, 5}},
    {{5, 2}, {5, 4}, {1, 4}, {3, 2}, {1, 2}}, {{5, 4}, {1, 2}, {5, 2}, {3, 4}, {1, 4}},
};

int text_row_of(GridCell cell) { return 6 + 2 * cell.row; }
int text_column_of(GridCell cell) { return 3 + 4 * cell.column; }

std::string describe(GridCell cell) {
  return "(" + std::to_string(cell.row) + "," + std::to_string(cell.column) + ")";
}

namespace {

// Left of the side panel (column 38), over the whole content area.
constexpr int area_left = 0, area_right = 37 * 8 - 1, area_top = 56, area_bottom = 424;

}  // namespace

UnderlineReading read_underline(const DisplayState& d) {
  UnderlineReading out;
  std::ostringstream error;
  int runs = 0, run_x = -1, run_y = -1, run_length = 0;
  for (int y = area_top; y <= area_bottom; ++y) {
    const uint8_t* row = &d.pixels[static_cast<size_t>(y) * screen_width];
    const uint8_t* p = row + area_left;
    const uint8_t* end = row + area_right + 1;
    while (p < end) {
      p = static_cast<const uint8_t*>(std::memchr(p, 14, static_cast<size_t>(end - p)));
      if (p == nullptr) break;
      const uint8_t* q = p;
      while (q < end && *q == 14) ++q;
      if (++runs == 1) {
        run_x = static_cast<int>(p - row);
        run_y = y;
        run_length = static_cast<int>(q - p);
      }
      p = q;
    }
  }
  if (runs != 1) {
    error << "expected one colour-14 run left of the panel, found " << runs;
    if (runs > 1) error << " (the first at (" << run_x << "," << run_y << "))";
    out.error = error.str();
    return out;
  }
  if (run_length != 9) {
    error << "the colour-14 run at (" << run_x << "," << run_y << ") is " << run_length << " pixels long, not 9";
    out.error = error.str();
    return out;
  }
  for (const GridCell& cell : hidden_cells) {
    if (run_x == 8 * (text_column_of(cell) - 1) && run_y == 16 * text_row_of(cell) + 2) {
      out.found = true;
      out.cell = cell;
      return out;
    }
  }
  error << "the underline at (" << run_x << "," << run_y << ") is under no hidden cell";
  out.error = error.str();
  return out;
}

DisplayState framed_display() {
  DisplayState d = section_display();
  draw_footer_bar(d);
  return d;
}

void between_visits(DisplayState& d) {
  draw_footer_bar(d);
  clear(d);
}

Visit visit(DisplayState& d, const std::string& key_script) {
  Visit out;
  ScriptedHost host(in_turn(script_keys_one_by_one(key_script),
                            [&](const DisplayState& shown, KeyWait, size_t) { out.screens.push_back(shown.pixels); }));
  out.left = run_scripted(d, host, [&] { run_crossnumber(d); });
  return out;
}

std::vector<uint8_t> cell_pixels(const std::vector<uint8_t>& screen, int row, int column) {
  std::vector<uint8_t> out;
  for (int y = 16 * (row - 1); y < 16 * row; ++y)
    for (int x = 8 * (column - 1); x < 8 * column; ++x) out.push_back(screen[static_cast<size_t>(y) * screen_width + x]);
  return out;
}
