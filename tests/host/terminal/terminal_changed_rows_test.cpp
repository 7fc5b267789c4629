// The terminal's cells after a drawing: which rows of cells the changed pixel rows send the terminal host back to,
// and that reading only those leaves the terminal showing what reading every cell would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/terminal/terminal_cells.h"
#include "support/scripted_run.h"

namespace {

// The first pixel row of a text row of the graphics screen (counted from 1).
int top_pixel(int row) { return (row - 1) * cell_height; }

TEST(TerminalRows, ABandIsReadWithTheRowBelowAndTheRowAboveWhereItsUnderlineMayLie) {
  struct Case {
    const char* name;
    int mode;
    RowRange changed;
    RowRange read;
  };
  const int last_text_pixel = text_mode_rows * cell_height - 1;
  const Case cases[] = {
      {"a cell's first pixel row: the glyph above may be underlined there", graphics_mode,
       {top_pixel(10), top_pixel(10)}, {9, 11}},
      {"the row under the underline's last row (it must not be a line too)", graphics_mode,
       {top_pixel(10) + 6, top_pixel(10) + 6}, {9, 11}},
      {"just past it: the row above is not read", graphics_mode,
       {top_pixel(10) + 7, top_pixel(10) + 7}, {10, 11}},
      {"a cell's last pixel row", graphics_mode, {top_pixel(11) - 1, top_pixel(11) - 1}, {10, 11}},
      {"a band over three rows, starting low in the first", graphics_mode, {top_pixel(4) + 12, top_pixel(6) + 3},
       {4, 7}},
      {"the screen's first pixel row", graphics_mode, {0, 0}, {1, 2}},
      {"the screen's last pixel row", graphics_mode, {screen_height - 1, screen_height - 1}, {30, 30}},
      {"the last row's first pixel row", graphics_mode, {top_pixel(30), top_pixel(30)}, {29, 30}},
      {"the whole screen", graphics_mode, {0, screen_height - 1}, {1, 30}},
      {"rows beyond the screen are left out", graphics_mode, {-20, 3}, {1, 2}},
      {"the text screen: a cell reads itself alone", text_mode, {top_pixel(10), top_pixel(10)}, {10, 10}},
      {"the text screen's last row", text_mode, {last_text_pixel, last_text_pixel}, {25, 25}},
      {"the text screen's 25 rows, whatever the band says beyond them", text_mode, {0, screen_height - 1}, {1, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RowRange read = text_rows_to_read(c.mode, c.changed);
    EXPECT_EQ(read.top, c.read.top);
    EXPECT_EQ(read.bottom, c.read.bottom);
  }
  for (int mode : {graphics_mode, text_mode}) {
    const RowRange none = text_rows_to_read(mode, {screen_height, -1});
    EXPECT_GT(none.top, none.bottom) << "no changed rows, in mode " << mode;
  }
}

// Whether two terminal cells look the same: a blank's colour shows nothing.
bool looks_same(const TerminalCell& a, const TerminalCell& b) {
  const bool blank = a.character == ' ' && !a.underline;
  return a.character == b.character && a.background == b.background && a.blink == b.blink &&
         a.underline == b.underline && (blank || a.colour == b.colour);
}

// "" when the shown cells look as a reading of every cell of the screen would make them, else the first that differs.
std::string first_difference_from_whole(const DisplayState& d, const ShownCells& shown) {
  ShownCells whole;
  start_shown_cells(whole, shown.rows, shown.scale);
  update_shown_cells(d, whole, {1, shown.rows});
  for (size_t at = 0; at < whole.cells.size(); ++at)
    if (!looks_same(shown.cells[at], whole.cells[at])) {
      const int y = static_cast<int>(at) / whole.width(), x = static_cast<int>(at) % whole.width();
      return "terminal cell (" + std::to_string(x) + "," + std::to_string(y) + ") shows character " +
             std::to_string(shown.cells[at].character) + (shown.cells[at].underline ? " underlined" : "") +
             ", a whole reading gives " + std::to_string(whole.cells[at].character) +
             (whole.cells[at].underline ? " underlined" : "");
    }
  return "";
}

// Shows the screen as the terminal host does after a drawing: the rows of cells the changed rows reach, and then
// the rows forgotten; the terminal cells written.
std::vector<CellWrite> show_changed_rows(DisplayState& d, ShownCells& shown) {
  std::vector<CellWrite> writes = update_shown_cells(d, shown, text_rows_to_read(d.mode, changed_rows(d)));
  screen_shown(d);
  return writes;
}

// The underline the puzzles draw under the glyph at (row, column), declared as their cursor's mark: in the cell
// below, `offset` pixel rows down.
void draw_underline(DisplayState& d, int row, int column, int offset, int colour) {
  const int x = (column - 1) * cell_width, y = top_pixel(row + 1) + offset;
  draw_line(d, at(x, y), at(x + cell_width, y), colour);
  declare_cursor(d, {1, 1, no_area, {x, y, x + cell_width, y}});
}

TEST(TerminalRows, AfterEachDrawingOnlyTheCellsItReachesAreWrittenAndTheTerminalShowsWhatAWholeReadingWould) {
  struct Drawing {
    const char* name;
    void (*draw)(DisplayState& d);
    int first_row, last_row;  // the text rows whose cells change
  };
  // Each drawing follows the ones before it, on a page with text in rows 5 and 8.
  const Drawing drawings[] = {
      {"an underline in the top rows of the cell below: the glyph above is underlined",
       [](DisplayState& d) { draw_underline(d, 5, 10, 5, 14); }, 5, 5},
      {"a line right under it, in the row below the underline's rows: the glyph loses its underline",
       [](DisplayState& d) { draw_underline(d, 5, 10, 6, 14); }, 5, 6},
      {"both lines erased", [](DisplayState& d) { fill_box(d, at(72, top_pixel(6)), at(80, top_pixel(7) - 1), 0); }, 5, 6},
      {"the cursor moved on: the next glyph underlined", [](DisplayState& d) { draw_underline(d, 5, 11, 2, 14); }, 5,
       5},
      {"a quarter of the underlined glyph painted over: no glyph, so the line is the cell below's own again",
       [](DisplayState& d) { fill_box(d, at(80, top_pixel(5)), at(83, top_pixel(5) + 7), 4); }, 5, 6},
      {"a block on the screen's last row", [](DisplayState& d) { fill_box(d, at(0, 470), at(30, 479), 2); }, 30, 30},
      {"text on the screen's first row", [](DisplayState& d) {
         move_text_cursor(d, 1, 1);
         print_text(d, "Top");
       }, 1, 1},
  };
  for (int scale : {1, 2}) {
    SCOPED_TRACE("each screen cell as " + std::to_string(scale) + " x " + std::to_string(scale) + " terminal cells");
    DisplayState d;
    set_screen_mode(d, graphics_mode);
    for (int row : {5, 8}) {
      move_text_cursor(d, row, 1);
      print_text(d, "The quick brown fox jumps over the lazy dog; ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }
    ShownCells shown;
    start_shown_cells(shown, graphics_text_rows, scale);
    update_shown_cells(d, shown, {1, graphics_text_rows});
    screen_shown(d);
    // At twice the size the two lines under the glyph, off the font's own lines, are finer blocks that show black:
    // erasing them changes no terminal cell.
    size_t drawings_written = 0;
    for (const Drawing& drawing : drawings) {
      SCOPED_TRACE(drawing.name);
      drawing.draw(d);
      const std::vector<CellWrite> writes = show_changed_rows(d, shown);
      drawings_written += !writes.empty();
      // Both halves of a screen cell's row are read; the cells written are the drawing's rows' alone.
      for (const CellWrite& write : writes) {
        EXPECT_GE(write.y, (drawing.first_row - 1) * scale) << "terminal cell (" << write.x << "," << write.y << ")";
        EXPECT_LT(write.y, drawing.last_row * scale) << "terminal cell (" << write.x << "," << write.y << ")";
      }
      EXPECT_EQ(first_difference_from_whole(d, shown), "");
    }
    EXPECT_GE(drawings_written, std::size(drawings) - 2);
    // Shown, the screen has nothing left to read.
    EXPECT_TRUE(show_changed_rows(d, shown).empty());
  }
}

TEST(TerminalRows, AtEveryWaitOfTheGoldenWalkTheChangedRowsCellsBringTheTerminalToTheWholeScreensCells) {
  // The terminal at either size, as the host keeps it: afresh for a screen of another mode.
  ShownCells shown[2];
  int shown_mode = -1, waits = 0, waits_with_writes = 0;
  std::string fault;
  auto show = [&](const DisplayState& d, const std::string& where) {
    if (!fault.empty()) return;
    bool any = false;
    for (int scale : {1, 2}) {
      ShownCells& cells = shown[scale - 1];
      const int rows = d.mode == graphics_mode ? graphics_text_rows : text_mode_rows;
      const int used_scale = d.mode == graphics_mode ? scale : 1;
      RowRange read = text_rows_to_read(d.mode, changed_rows(d));
      if (d.mode != shown_mode) start_shown_cells(cells, rows, used_scale), read = {1, rows};
      any = !update_shown_cells(d, cells, read).empty() || any;
      const std::string difference = first_difference_from_whole(d, cells);
      if (!difference.empty() && fault.empty()) fault = where + ", " + std::to_string(scale) + " x: " + difference;
    }
    shown_mode = d.mode;
    ++waits;
    waits_with_writes += any;
  };
  EXPECT_EQ(show_golden_walk(show), RunEnding::exit_page);
  EXPECT_EQ(fault, "");
  EXPECT_GT(2 * waits_with_writes, waits);
}

}  // namespace
