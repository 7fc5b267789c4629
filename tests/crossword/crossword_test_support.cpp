#include "crossword/crossword_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/common/key_script.h"

std::vector<WhiteRun> long_white_runs_over_grid(const DisplayState& d) {
  std::vector<WhiteRun> runs;
  for (int y = 64; y <= 360; ++y) {
    int x = 0;
    while (x <= 343) {
      if (d.pixels[y * screen_width + x] != 15) {
        ++x;
        continue;
      }
      int start = x;
      while (x <= 343 && d.pixels[y * screen_width + x] == 15) ++x;
      if (x - start >= 6) runs.push_back({start, y, x - start});
    }
  }
  return runs;
}

WhiteRun underline_of(Square s) { return {8 * letter_column(s) - 8, 16 * letter_row(s) + 4, 9}; }

std::string underline_problem(const DisplayState& d, Square s) {
  std::vector<WhiteRun> runs = long_white_runs_over_grid(d);
  WhiteRun expected = underline_of(s);
  std::ostringstream out;
  if (runs.size() != 1) {
    out << runs.size() << " white runs over the grid:";
    for (const WhiteRun& r : runs) out << " (" << r.x << "," << r.y << ")x" << r.length;
  } else if (runs[0].x != expected.x || runs[0].y != expected.y || runs[0].length != expected.length) {
    out << "underline at (" << runs[0].x << "," << runs[0].y << ") length " << runs[0].length << ", expected ("
        << expected.x << "," << expected.y << ") length 9 under square (" << s.row << "," << s.column << ")";
  }
  return out.str();
}

bool blocked_in_test(Square s) {
  static const std::vector<std::vector<int>> blocked_columns = {
      {4, 9, 13}, {4, 8, 13}, {7, 8, 9}, {1, 5, 12, 16}, {1, 2, 4, 5, 6, 11, 12, 13, 15, 16},
      {1, 5, 12, 16}, {8, 9, 10}, {4, 9, 13}, {4, 8, 13},
  };
  for (int c : blocked_columns[s.row - 1])
    if (c == s.column) return true;
  return false;
}

namespace {

bool open_in_test(int row, int column) {
  return row >= 1 && row <= grid_rows && column >= 1 && column <= grid_columns && !blocked_in_test({row, column});
}

}  // namespace

std::vector<GridEntry> grid_entries() {
  std::vector<GridEntry> entries;
  int number = 0;
  for (int r = 1; r <= grid_rows; ++r)
    for (int c = 1; c <= grid_columns; ++c) {
      if (!open_in_test(r, c)) continue;
      bool across = !open_in_test(r, c - 1) && open_in_test(r, c + 1);
      bool down = !open_in_test(r - 1, c) && open_in_test(r + 1, c);
      if (!across && !down) continue;
      ++number;
      if (across) {
        int n = 0;
        while (open_in_test(r, c + n)) ++n;
        entries.push_back({number, {r, c}, true, n});
      }
      if (down) {
        int n = 0;
        while (open_in_test(r + n, c)) ++n;
        entries.push_back({number, {r, c}, false, n});
      }
    }
  return entries;
}
