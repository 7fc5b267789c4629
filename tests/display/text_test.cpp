// Text output: the item wrap, the pending-wrap column, line ends and the
// scrolling of the text window, print_number, control codes, the text
// cursor, text colours, and the text screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "display/font.h"
#include "display/state_difference.h"
#include "support/test_support.h"

namespace {

using Screen = std::vector<uint8_t>;

constexpr int row_pixels = cell_height * screen_width;  // the pixels of one text row

// A screen where every pixel row can be told apart from every other: colour (x + 3y) mod 16, never all black.
void paint_pattern(DisplayState& d) {
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) d.pixels[y * screen_width + x] = static_cast<uint8_t>((x + 3 * y) % 15 + 1);
}

// The screen expected after the text rows top..bottom scrolled up by one: the rows below move up 16 pixels and the
// bottom row is black.
Screen scrolled(const Screen& before, int top, int bottom) {
  Screen after = before;
  for (int i = (top - 1) * row_pixels; i < (bottom - 1) * row_pixels; ++i) after[i] = before[i + row_pixels];
  std::fill(after.begin() + (bottom - 1) * row_pixels, after.begin() + bottom * row_pixels, 0);
  return after;
}

std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

const TextCell& cell(const DisplayState& d, int row, int column) { return d.cells[(row - 1) * text_columns + column - 1]; }

// ---------------------------------------------------------------------------
// Item wrap and the pending-wrap column

TEST(ItemWrap, ItemThatDoesNotFitStartsOnTheNextRow) {
  const std::string item = letters(41);
  struct Case {
    int column;
    int row_written, column_written;
  };
  for (Case c : {Case{42, 6, 1}, Case{40, 5, 40}, Case{1, 5, 1}}) {
    SCOPED_TRACE("from column " + std::to_string(c.column));
    DisplayState d = graphics_display();
    move_text_cursor(d, 5, c.column);
    print_text(d, item);
    EXPECT_EQ(text_at(d, c.row_written, c.column_written, 41), item);
    if (c.row_written == 6) {
      EXPECT_EQ(text_at(d, 5, 1, 80), std::string(80, ' '));
    }
    if (c.column == 40) {
      EXPECT_EQ(d.text_column, pending_wrap_column);
      EXPECT_EQ(text_cursor_row(d), 6);
      EXPECT_EQ(text_cursor_column(d), 1);
    } else {
      EXPECT_EQ(d.text_row, c.row_written);
      EXPECT_EQ(d.text_column, c.column_written + 41);
    }
  }
}

TEST(ItemWrap, LongItemsAndThePendingColumn) {
  {
    SCOPED_TRACE("an item of 100 characters from column 1 runs on without a line end first");
    DisplayState d = graphics_display();
    move_text_cursor(d, 3, 1);
    print_text(d, letters(100));
    EXPECT_EQ(text_at(d, 3, 1, 80), letters(80));
    EXPECT_EQ(text_at(d, 4, 1, 20), letters(100).substr(80));
    EXPECT_EQ(d.text_row, 4);
    EXPECT_EQ(d.text_column, 21);
  }
  {
    SCOPED_TRACE("an item of 256 characters from column 2 starts on the next row");
    DisplayState d = graphics_display();
    move_text_cursor(d, 3, 2);
    print_text(d, letters(256));
    EXPECT_EQ(text_at(d, 3, 1, 80), std::string(80, ' '));
    EXPECT_EQ(text_at(d, 4, 1, 80), letters(80));
  }
  {
    SCOPED_TRACE("one character in the pending-wrap state goes to column 1 of the next row");
    DisplayState d = graphics_display();
    move_text_cursor(d, 3, 80);
    print_text(d, "X");
    EXPECT_EQ(d.text_column, pending_wrap_column);
    print_text(d, "Y");
    EXPECT_EQ(text_at(d, 3, 80, 1), "X");
    EXPECT_EQ(text_at(d, 4, 1, 1), "Y");
    EXPECT_EQ(d.text_column, 2);
  }
  {
    SCOPED_TRACE("a line end in the pending-wrap state moves down one row only");
    DisplayState d = graphics_display();
    move_text_cursor(d, 3, 1);
    print_line(d, letters(80));
    EXPECT_EQ(d.text_row, 4);
    EXPECT_EQ(d.text_column, 1);
  }
}

TEST(PendingWrap, EightyCharactersOnTheBottomRowDoNotScroll) {
  for (int row : {29, 30}) {
    SCOPED_TRACE("on row " + std::to_string(row));
    DisplayState d = graphics_display();
    move_text_cursor(d, 28, 1);
    print_text(d, "above");
    move_text_cursor(d, row, 1);
    print_text(d, letters(80));
    Screen before = d.pixels;
    EXPECT_EQ(text_cursor_column(d), 1);
    EXPECT_EQ(text_cursor_row(d), 29);  // where a line end would go: the window's bottom row
    EXPECT_EQ(text_at(d, 28, 1, 5), "above");

    print_text(d, "Z");
    Screen without_z = d.pixels;  // row 29 holds only the Z; the rest is the scrolled screen
    std::fill(without_z.begin() + 28 * row_pixels, without_z.begin() + 29 * row_pixels, 0);
    EXPECT_EQ(first_difference(scrolled(before, 1, 29), without_z), "");
    if (row == 29) {
      EXPECT_EQ(text_at(d, 28, 1, 80), letters(80));
    } else {
      EXPECT_EQ(text_at(d, 28, 1, 5), std::string(5, ' '));  // "above" moved up to row 27
      EXPECT_EQ(text_at(d, 27, 1, 5), "above");
      EXPECT_EQ(text_at(d, 30, 1, 80), letters(80));  // the last row lies outside the window and stays
    }
    EXPECT_EQ(text_at(d, 29, 1, 2), "Z ");
    EXPECT_EQ(d.text_row, 29);
    EXPECT_EQ(d.text_column, 2);
  }
}

// ---------------------------------------------------------------------------
// Line ends and scrolling

TEST(Scrolling, LineEndOnTheWindowBottomScrollsGraphicsToo) {
  DisplayState d = graphics_display();
  paint_pattern(d);
  Screen before = d.pixels;
  move_text_cursor(d, 28, 1);
  print_line(d, "");
  EXPECT_EQ(first_difference(before, d.pixels), "") << "a line end on row 28 only moves the cursor";
  EXPECT_EQ(d.text_row, 29);
  EXPECT_EQ(d.text_column, 1);

  print_line(d, "");
  EXPECT_EQ(first_difference(scrolled(before, 1, 29), d.pixels), "");
  EXPECT_EQ(d.text_row, 29);
  EXPECT_EQ(d.text_column, 1);
}

TEST(Scrolling, OneRowWindowIsOnlyBlankedAndTheFullWindowScrollsAllRows) {
  DisplayState d = graphics_display();
  paint_pattern(d);
  Screen before = d.pixels;
  set_text_window(d, 29, 29);
  EXPECT_EQ(d.text_row, 29);
  print_line(d, std::string(79, ' '));
  EXPECT_EQ(first_difference(scrolled(before, 29, 29), d.pixels), "");
  EXPECT_EQ(d.text_row, 29);
  EXPECT_EQ(d.text_column, 1);

  paint_pattern(d);
  reset_text_window(d);
  EXPECT_EQ(d.window_top, 1);
  EXPECT_EQ(d.window_bottom, 30);
  EXPECT_EQ(d.text_row, 1);
  EXPECT_EQ(d.text_column, 1);
  move_text_cursor(d, 30, 1);
  print_line(d, "");
  EXPECT_EQ(first_difference(scrolled(before, 1, 30), d.pixels), "");
  EXPECT_EQ(d.text_row, 30);
}

TEST(Scrolling, WindowInTheMiddleScrollsOnlyItsRows) {
  DisplayState d = graphics_display();
  paint_pattern(d);
  Screen before = d.pixels;
  set_text_window(d, 5, 10);
  move_text_cursor(d, 10, 3);
  print_line(d, "");
  EXPECT_EQ(first_difference(scrolled(before, 5, 10), d.pixels), "");
  EXPECT_EQ(d.text_row, 10);

  // A line end on the last row, outside the window, goes to the window's bottom row and scrolls.
  paint_pattern(d);
  move_text_cursor(d, 30, 1);
  print_line(d, "");
  EXPECT_EQ(first_difference(scrolled(before, 5, 10), d.pixels), "");
  EXPECT_EQ(d.text_row, 10);
}

// ---------------------------------------------------------------------------
// The text cursor and window

TEST(TextCursor, MoveAcceptsTheWindowRowsAndTheLastRowOnly) {
  struct Case {
    int top, bottom;  // the text window (0: as the mode set leaves it)
    int row, column;
    bool accepted;
  };
  const Case cases[] = {
      {0, 0, 30, 50, true}, {0, 0, 1, 1, true},   {0, 0, 29, 80, true}, {0, 0, 31, 1, false},
      {0, 0, 5, 81, false}, {0, 0, 0, 1, false},  {0, 0, 5, 0, false},  {5, 10, 4, 1, false},
      {5, 10, 11, 1, false}, {5, 10, 30, 1, true}, {5, 10, 7, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.top) + "-" + std::to_string(c.bottom) + ", to (" +
                 std::to_string(c.row) + "," + std::to_string(c.column) + ")");
    DisplayState d = graphics_display();
    if (c.top != 0) set_text_window(d, c.top, c.bottom);
    move_text_cursor(d, c.top == 0 ? 3 : c.top, 80);
    print_text(d, "x");  // the pending-wrap state, which an accepted move ends
    DisplayState before = d;
    move_text_cursor(d, c.row, c.column);
    if (c.accepted) {
      EXPECT_EQ(d.last_error, 0);
      EXPECT_EQ(d.text_row, c.row);
      EXPECT_EQ(d.text_column, c.column);
      EXPECT_EQ(text_cursor_row(d), c.row);
      EXPECT_EQ(text_cursor_column(d), c.column);
    } else {
      EXPECT_EQ(d.last_error, illegal_function_call);
      EXPECT_EQ(state_difference(before, d), "");
    }
  }
}

TEST(TextCursor, TextWindowLimitsAreChecked) {
  struct Case {
    int mode, top, bottom;
  };
  for (Case c : {Case{graphics_mode, 0, 5}, Case{graphics_mode, 6, 5}, Case{graphics_mode, 1, 31},
                 Case{text_mode, 1, 26}, Case{text_mode, 0, 0}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " window " + std::to_string(c.top) + "-" +
                 std::to_string(c.bottom));
    DisplayState d = graphics_display();
    if (c.mode == text_mode) set_screen_mode(d, text_mode);
    move_text_cursor(d, 4, 7);
    DisplayState before = d;
    set_text_window(d, c.top, c.bottom);
    EXPECT_EQ(d.last_error, illegal_function_call);
    EXPECT_EQ(state_difference(before, d), "");
  }
  DisplayState d = graphics_display();
  set_text_window(d, 1, 30);
  EXPECT_EQ(d.last_error, 0);
  EXPECT_EQ(d.window_bottom, 30);
}

// ---------------------------------------------------------------------------
// Cells, glyphs and control codes

TEST(TextCells, TextRepaintsTheWholeCellOnBlack) {
  DisplayState d = graphics_display();
  fill_box(d, at(0, 0), at(639, 479), 15);
  set_viewport(d, 100, 100, 200, 200);  // text ignores the viewport
  set_text_colour(d, 4);
  move_text_cursor(d, 3, 5);
  const int cursor_x = d.cursor_x, cursor_y = d.cursor_y;
  print_text(d, " A");
  EXPECT_EQ(count_colour(d, 32, 32, 39, 47, 0), 8 * 16) << "the space leaves a black cell";
  const int ink = count_colour(d, 40, 32, 47, 47, 4);
  EXPECT_GT(ink, 0);
  EXPECT_EQ(ink + count_colour(d, 40, 32, 47, 47, 0), 8 * 16) << "the letter's cell holds only ink and black";
  EXPECT_EQ(text_at(d, 3, 6, 1), "A");
  EXPECT_EQ(text_colour_at(d, 3, 6), 4);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 15), 640 * 480 - 2 * 8 * 16) << "only the two cells changed";
  EXPECT_EQ(d.cursor_x, cursor_x);
  EXPECT_EQ(d.cursor_y, cursor_y);
}

TEST(TextCells, ControlCodesAreObeyed) {
  struct Case {
    const char* name;
    std::string text;
    int row, column;  // the cursor afterwards, from (10, 3) with the window 5-20
  };
  const Case cases[] = {
      {"tab", "\t", 10, 9},
      {"two tabs", "\t\t", 10, 17},
      {"tab from column 8", "\x1c\x1c\x1c\x1c\x1c\t", 10, 9},
      {"line feed", "\n", 11, 1},
      {"carriage return", "\r", 11, 1},
      {"home", "\x0b", 5, 1},
      {"right", "\x1c", 10, 4},
      {"left", "\x1d", 10, 2},
      {"up", "\x1e", 9, 3},
      {"down", "\x1f", 11, 3},
      {"bell", "\x07", 10, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    set_text_window(d, 5, 20);
    move_text_cursor(d, 10, 3);
    Screen before = d.pixels;
    print_text(d, c.text);
    EXPECT_EQ(d.text_row, c.row);
    EXPECT_EQ(d.text_column, c.column);
    EXPECT_EQ(first_difference(before, d.pixels), "") << "a control code draws nothing";
  }
  {
    SCOPED_TRACE("up from the last row, below the window");
    DisplayState d = graphics_display();
    set_text_window(d, 5, 20);
    move_text_cursor(d, 30, 3);
    print_text(d, "\x1e");
    EXPECT_EQ(d.text_row, 20);
    EXPECT_EQ(d.text_column, 3);
  }
  {
    SCOPED_TRACE("form feed clears the text window only");
    DisplayState d = graphics_display();
    paint_pattern(d);
    Screen before = d.pixels;
    set_text_window(d, 5, 20);
    move_text_cursor(d, 10, 3);
    print_text(d, "\x0c");
    Screen expected = before;
    std::fill(expected.begin() + 4 * row_pixels, expected.begin() + 20 * row_pixels, 0);
    EXPECT_EQ(first_difference(expected, d.pixels), "");
    EXPECT_EQ(d.text_row, 5);
    EXPECT_EQ(d.text_column, 1);
  }
}

TEST(TextCells, OtherLowCodesAreDrawnAsGlyphs) {
  for (int code : {1, 2, 6, 8, 14, 24, 25, 26, 27, 176, 178}) {
    SCOPED_TRACE("code " + std::to_string(code));
    DisplayState d = graphics_display();
    move_text_cursor(d, 2, 2);
    print_text(d, std::string(1, static_cast<char>(code)));
    EXPECT_EQ(read_cell(d, 2, 2).character, code);
    EXPECT_EQ(d.text_column, 3);
  }
}

// A cell painted pixel by pixel: glyph `g` in `colour` on `background`.
void paint_cell(DisplayState& d, int row, int column, int g, int colour, int background) {
  for (int r = 0; r < cell_height; ++r)
    for (int i = 0; i < cell_width; ++i)
      d.pixels[((row - 1) * cell_height + r) * screen_width + (column - 1) * cell_width + i] =
          static_cast<uint8_t>((font_glyphs[g][r] & (0x80 >> i)) ? colour : background);
}

TEST(TextCells, EveryGlyphInEveryColourMatchesTheFont) {
  // Every code that is drawn, in items of 1 to 13 characters starting in odd and even columns, on a screen
  // patterned beneath, in each of the 16 colours; each cell must hold exactly its glyph's pixels, ink in the
  // colour and paper black, and nothing else may change.
  std::string codes;
  for (int code = 0; code < 256; ++code) {
    const bool control = code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
    if (!control) codes.push_back(static_cast<char>(code));
  }
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE("colour " + std::to_string(colour));
    DisplayState d = graphics_display();
    paint_pattern(d);
    DisplayState expected = d;
    set_text_colour(d, colour);
    int row = 1, column = 1 + colour % 2;
    size_t next = 0;
    for (int length = 1; next < codes.size(); length = length % 13 + 1) {
      const std::string item = codes.substr(next, static_cast<size_t>(length));
      if (column + static_cast<int>(item.size()) - 1 > text_columns) {
        ++row;
        column = 1 + (row + colour) % 2;
      }
      move_text_cursor(d, row, column);
      print_text(d, item);
      for (size_t k = 0; k < item.size(); ++k) {
        paint_cell(expected, row, column + static_cast<int>(k), static_cast<uint8_t>(item[k]), colour, 0);
      }
      column += static_cast<int>(item.size());
      next += item.size();
    }
    EXPECT_EQ(first_difference(expected.pixels, d.pixels), "");
  }
}

TEST(ScreenReading, GlyphInOneColourOnAnyBackground) {
  struct Case {
    const char* name;
    int glyph, colour, background;
    CellReading expected;
  };
  for (const Case& c : {Case{"yellow on black", 'A', 14, 0, {'A', 14, 0}},
                        Case{"yellow on blue", 'A', 14, 1, {'A', 14, 1}},
                        Case{"black on white", 'q', 0, 15, {'q', 0, 15}},
                        Case{"shade on green", 176, 15, 2, {176, 15, 2}},
                        Case{"blank on black", ' ', 7, 0, {' ', -1, 0}},
                        Case{"a full block reads as a blank on its colour", 219, 4, 0, {' ', -1, 4}},
                        Case{"a blank on a colour", ' ', 7, 9, {' ', -1, 9}}}) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    paint_cell(d, 3, 7, c.glyph, c.colour, c.background);
    CellReading r = read_cell(d, 3, 7);
    EXPECT_EQ(r.character, c.expected.character);
    EXPECT_EQ(r.colour, c.expected.colour);
    EXPECT_EQ(r.background, c.expected.background);
  }
  {
    SCOPED_TRACE("three colours are graphics");
    DisplayState d = graphics_display();
    paint_cell(d, 3, 7, 'A', 14, 1);
    d.pixels[(2 * cell_height) * screen_width + 6 * cell_width] = 5;
    EXPECT_EQ(read_cell(d, 3, 7).character, -1);
  }
  {
    SCOPED_TRACE("two colours that draw no glyph are graphics");
    DisplayState d = graphics_display();
    paint_cell(d, 3, 7, 'A', 14, 1);
    d.pixels[(2 * cell_height + 15) * screen_width + 6 * cell_width] = 14;
    EXPECT_EQ(read_cell(d, 3, 7).character, -1);
  }
  {
    SCOPED_TRACE("the text screen gives the attribute's colours");
    DisplayState d = graphics_display();
    d.mode = text_mode;
    d.cells[2 * text_columns + 6] = TextCell{'Z', 0x1e};
    CellReading r = read_cell(d, 3, 7);
    EXPECT_EQ(r.character, 'Z');
    EXPECT_EQ(r.colour, 14);
    EXPECT_EQ(r.background, 1);
  }
}

TEST(PrintNumber, RightAlignedInTheFormatOrMarked) {
  struct Case {
    const char* format;
    int value;
    std::string shown;
  };
  for (const Case& c : {Case{"##", 7, " 7"}, Case{"##", 28, "28"}, Case{"##", -5, "-5"}, Case{"##", 0, " 0"},
                        Case{"##", 123, "%123"}, Case{"##", -10, "%-10"}, Case{"###", 7, "  7"}}) {
    SCOPED_TRACE(std::string(c.format) + " with " + std::to_string(c.value));
    DisplayState d = graphics_display();
    move_text_cursor(d, 4, 10);
    print_number(d, c.format, c.value);
    EXPECT_EQ(text_at(d, 4, 10, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
    EXPECT_EQ(d.text_row, 4);
    EXPECT_EQ(d.text_column, 10 + static_cast<int>(c.shown.size()));
    EXPECT_EQ(d.last_error, 0);
  }
}

// ---------------------------------------------------------------------------
// Colours and the text screen

TEST(TextColour, RejectedColoursChangeNothing) {
  struct Case {
    int mode, foreground, background;
  };
  for (Case c : {Case{graphics_mode, 16, no_colour}, Case{graphics_mode, -1, no_colour}, Case{graphics_mode, 7, 0},
                 Case{graphics_mode, 7, 3}, Case{text_mode, 32, no_colour}, Case{text_mode, 7, 16},
                 Case{text_mode, -1, 0}, Case{text_mode, 7, -2}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " colour " + std::to_string(c.foreground) + " on " +
                 std::to_string(c.background));
    DisplayState d = graphics_display();
    if (c.mode == text_mode) set_screen_mode(d, text_mode);
    set_text_colour(d, c.mode == text_mode ? 3 : 9, c.mode == text_mode ? 2 : no_colour);
    DisplayState before = d;
    set_text_colour(d, c.foreground, c.background);
    EXPECT_EQ(d.last_error, illegal_function_call);
    EXPECT_EQ(state_difference(before, d), "");
  }
  DisplayState d = graphics_display();
  plot_point(d, at(5, 5), 3);
  set_text_colour(d, 9);
  EXPECT_EQ(d.text_colour, 9);
  EXPECT_EQ(d.pen_colour, 3) << "the text colour leaves the pen colour alone";
}

TEST(TextScreen, AttributesFromForegroundAndBackground) {
  struct Case {
    int foreground, background;
    int attribute;
  };
  for (Case c : {Case{15, 9, 0x1F}, Case{18, 4, 0xC2}, Case{7, 12, 0x47}, Case{31, 15, 0xFF}, Case{0, 0, 0x00}}) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    DisplayState d = graphics_display();
    set_screen_mode(d, text_mode);
    set_text_colour(d, c.foreground, c.background);
    move_text_cursor(d, 3, 4);
    print_text(d, "Hi");
    EXPECT_EQ(cell(d, 3, 4).character, 'H');
    EXPECT_EQ(cell(d, 3, 5).character, 'i');
    EXPECT_EQ(cell(d, 3, 4).attribute, c.attribute);
    EXPECT_EQ(cell(d, 3, 5).attribute, c.attribute);
    EXPECT_EQ(cell(d, 3, 6).attribute, 7);
  }
}

TEST(TextScreen, ModeSetScrollingAndTheLastRow) {
  DisplayState d = graphics_display();
  set_screen_mode(d, text_mode);
  EXPECT_EQ(d.window_top, 1);
  EXPECT_EQ(d.window_bottom, 24);
  EXPECT_EQ(d.text_colour, 7);
  for (const TextCell& c : d.cells) ASSERT_TRUE(c.character == ' ' && c.attribute == 7);

  for (int row = 1; row <= 25; ++row) {
    move_text_cursor(d, row, 1);
    print_text(d, "row " + std::to_string(row));
  }
  set_text_colour(d, 14, 1);
  move_text_cursor(d, 24, 1);
  print_line(d, "");
  EXPECT_EQ(d.text_row, 24);
  EXPECT_EQ(cell(d, 1, 5).character, '2');  // "row 2" moved to row 1
  EXPECT_EQ(cell(d, 23, 5).character, '2');  // "row 24"
  EXPECT_EQ(cell(d, 23, 6).character, '4');
  for (int c = 1; c <= 80; ++c) ASSERT_TRUE(cell(d, 24, c).character == ' ' && cell(d, 24, c).attribute == 0x1E);
  EXPECT_EQ(cell(d, 25, 6).character, '5') << "the last row lies outside the window";

  // The pending-wrap column on the window's bottom row, then one more character.
  move_text_cursor(d, 24, 1);
  print_text(d, std::string(80, 'x'));
  EXPECT_EQ(text_cursor_row(d), 24);
  EXPECT_EQ(text_cursor_column(d), 1);
  EXPECT_EQ(cell(d, 23, 6).character, '4');
  print_text(d, "y");
  EXPECT_EQ(cell(d, 23, 80).character, 'x');
  EXPECT_EQ(cell(d, 24, 1).character, 'y');
  EXPECT_EQ(cell(d, 25, 6).character, '5');

  EXPECT_TRUE((move_text_cursor(d, 25, 80), d.last_error == 0));
  DisplayState before = d;
  move_text_cursor(d, 26, 1);
  EXPECT_EQ(d.last_error, illegal_function_call);
  EXPECT_EQ(state_difference(before, d), "");
}

TEST(ModeSet, GraphicsModeResetsTheWholeState) {
  DisplayState d = graphics_display();
  set_viewport(d, 10, 10, 100, 100, 3);
  set_world_window(d, 0, 0, 5, 5, false);
  set_text_window(d, 4, 8);
  set_text_colour(d, 2);
  draw_macro(d, "s9 ta45 r3");
  print_text(d, "abc");
  set_screen_mode(d, graphics_mode);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 479, 0), 640 * 480);
  EXPECT_EQ(d.text_colour, 15);
  EXPECT_EQ(d.pen_colour, 15);
  EXPECT_EQ(d.text_row, 1);
  EXPECT_EQ(d.text_column, 1);
  EXPECT_EQ(d.window_top, 1);
  EXPECT_EQ(d.window_bottom, 29);
  EXPECT_FALSE(d.viewport_set);
  EXPECT_EQ(d.viewport_right, 639);
  EXPECT_EQ(d.viewport_bottom, 479);
  EXPECT_EQ(d.origin_x, 0);
  EXPECT_EQ(d.origin_y, 0);
  EXPECT_EQ(d.cursor_x, 320);
  EXPECT_EQ(d.cursor_y, 240);
  EXPECT_FALSE(d.world_set);
  EXPECT_EQ(d.macro.macro_scale, 0);
  EXPECT_FALSE(d.macro.rotation_on);
  EXPECT_EQ(d.macro.fraction_x, 128);
}

// ---------------------------------------------------------------------------
// Code page 437

TEST(CodePage437, TextsConvertToTheirBytesAndBack) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"\u2591", "\xb0"},  {"\u2593", "\xb2"}, {"\u2551", "\xba"},  {"\u2554", "\xc9"},
      {"\u2550", "\xcd"},  {"\u263a", "\x01"}, {"\u2191\u2193\u2192\u2190", "\x18\x19\x1a\x1b"},
      {" \u00bb/\u00ab or \u00bb?\u00ab ", " \xaf/\xae or \xaf?\xae "}, {"plain", "plain"},
      {"\u20ac", "?"},  // no byte for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(cp437(c.utf8), c.bytes);
    if (c.bytes != "?") {
      EXPECT_EQ(utf8_from_cp437(c.bytes), c.utf8);
    }
  }
  EXPECT_EQ(cp437("a\xe2\x94z"), "a?z") << "a cut sequence gives one ? and the next character stays";
  EXPECT_EQ(cp437("\xff"), "?");
}

// The page texts are turned by the compiler: the same bytes as the conversion at run time, made before the
// program starts.
static_assert("\u2591 \u263a"_cp437 == std::string_view("\xb0 \x01"));

TEST(CodePage437, LiteralsTurnedByTheCompilerMatchTheRunTimeConversion) {
  struct Case {
    std::string_view literal;
    const char* utf8;
  };
  const Case cases[] = {
      {"\u2554\u2550\u2550\u2566\u2557"_cp437, "\u2554\u2550\u2550\u2566\u2557"},
      {" \u00bb/\u00ab or \u00bb?\u00ab "_cp437, " \u00bb/\u00ab or \u00bb?\u00ab "},
      {"\u2190\u2191\u2193\u2192 To Move Cursor"_cp437, "\u2190\u2191\u2193\u2192 To Move Cursor"},
      {"\u20ac"_cp437, "\u20ac"},            // no byte for it
      {"a\xe2\x94z"_cp437, "a\xe2\x94z"},  // a cut sequence
      {"\xff"_cp437, "\xff"},
      {""_cp437, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(c.literal, cp437(c.utf8));
  }
}

// ---------------------------------------------------------------------------
// Errors

TEST(ErrorReporting, RejectionThrowsUnlessErrorsAreSkipped) {
  DisplayState d = graphics_display();
  d.skip_errors = false;
  move_text_cursor(d, 7, 7);
  DisplayState before = d;
  try {
    move_text_cursor(d, 31, 1);
    ADD_FAILURE() << "no RunStopped thrown";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.ending, RunEnding::fatal_error);
    EXPECT_EQ(stopped.error_code, illegal_function_call);
  }
  EXPECT_EQ(d.last_error, illegal_function_call);
  EXPECT_EQ(d.error_count, before.error_count + 1);
  EXPECT_EQ(state_difference(before, d), "");

  try {
    draw_arc(d, at(10, 10), 40000);
    ADD_FAILURE() << "no RunStopped thrown";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.error_code, overflow);
  }
  EXPECT_EQ(d.last_error, overflow);

  d.skip_errors = true;
  before = d;
  set_text_colour(d, 99);
  EXPECT_EQ(d.last_error, illegal_function_call);
  EXPECT_EQ(d.error_count, before.error_count + 1);
  EXPECT_EQ(state_difference(before, d), "");
  EXPECT_STREQ(error_message(illegal_function_call), "Illegal function call");
  EXPECT_STREQ(error_message(overflow), "Overflow");
  EXPECT_STREQ(error_message(out_of_memory), "Out of memory");
}

TEST(ErrorReporting, OtherRejectedCallsChangeNothing) {
  struct Case {
    const char* name;
    bool text_screen;
    void (*call)(DisplayState&);
  };
  const Case cases[] = {
      {"print_number with an empty format", false, [](DisplayState& d) { print_number(d, "", 5); }},
      {"print_number with a format that is not all #", false, [](DisplayState& d) { print_number(d, "#0", 5); }},
      {"print_number beyond 16 bits", false, [](DisplayState& d) { print_number(d, "##", 40000); }},
      {"mode 13", false, [](DisplayState& d) { set_screen_mode(d, 13); }},
      {"reset_world_window on the text screen", true, [](DisplayState& d) { reset_world_window(d); }},
      {"plot_point on the text screen", true, [](DisplayState& d) { plot_point(d, at(1, 1), 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    if (c.text_screen) set_screen_mode(d, text_mode);
    move_text_cursor(d, 6, 9);
    DisplayState before = d;
    c.call(d);
    EXPECT_NE(d.last_error, 0);
    EXPECT_EQ(state_difference(before, d), "");
  }
}

}  // namespace
