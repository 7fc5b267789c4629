// The terminal host: what a cell of the screen becomes in a terminal, and torval-quine --terminal driven in a
// pseudo-terminal of tmux, compared at every stop with the headless runner's pictures of the same moments.
// The tmux tests are skipped when tmux is missing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/font.h"
#include "display/screen_reading.h"
#include "host/attack_support.h"
#include "host/common/line_reader.h"
#include "host/common/quoting.h"
#include "host/common/run_save.h"
#include "host/common/screen_colours.h"
#include "host/desktop_harness.h"
#include "host/terminal/terminal_cells.h"
#include "host/terminal/terminal_host.h"
#include "support/scripted_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- The cells -----------------------------------------------------------------------------------------------

// An 8 x 16 block filled quarter by quarter: upper left, upper right, lower left, lower right.
std::vector<uint8_t> quarters(int upper_left, int upper_right, int lower_left, int lower_right) {
  std::vector<uint8_t> block(cell_width * cell_height);
  for (int y = 0; y < cell_height; ++y)
    for (int x = 0; x < cell_width; ++x) {
      bool upper = y < 8, left = x < 4;
      block[y * cell_width + x] = static_cast<uint8_t>(upper ? (left ? upper_left : upper_right)
                                                             : (left ? lower_left : lower_right));
    }
  return block;
}

TEST(TerminalCells, BlocksTakeTheQuarterCharacterAndTwoColoursClosestToThePixels) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    uint32_t character;
    int colour, background;
  };
  std::vector<uint8_t> thin_line(cell_width * cell_height, 0);
  for (int x = 0; x < cell_width; ++x) thin_line[5 * cell_width + x] = 14;
  std::vector<uint8_t> dither(cell_width * cell_height);
  for (int i = 0; i < cell_width * cell_height; ++i) dither[i] = static_cast<uint8_t>((i + i / cell_width) % 2 ? 1 : 9);
  const Case cases[] = {
      {"one colour is a space on it", quarters(4, 4, 4, 4), ' ', 4, 4},
      {"upper half", quarters(14, 14, 1, 1), 0x2580, 14, 1},
      {"lower half turns into the upper half's shape", quarters(1, 1, 14, 14), 0x2580, 1, 14},
      {"left half", quarters(12, 0, 12, 0), 0x258C, 12, 0},
      {"one quarter", quarters(0, 0, 0, 12), 0x2597, 12, 0},
      {"three quarters are one quarter the other way", quarters(2, 2, 2, 0), 0x2597, 0, 2},
      {"diagonal", quarters(15, 0, 0, 15), 0x259A, 15, 0},
      {"a third colour joins the nearer one", quarters(15, 15, 7, 0), 0x2597, 0, 15},
      {"a line thinner than a quarter leaves a space", thin_line, ' ', 0, 0},
      {"two colours mixed everywhere: the one nearer to both", dither, ' ', 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCell cell = block_cell(c.block.data(), cell_width);
    EXPECT_EQ(cell.character, c.character);
    EXPECT_EQ(cell.background, c.background);
    if (c.character != ' ') {
      EXPECT_EQ(cell.colour, c.colour);
    }
  }
}

TEST(TerminalCells, GlyphsKeepTheirCharacterAndColoursAndTheTextScreenItsBlink) {
  DisplayState d = graphics_display();
  fill_box(d, at(0, 0), at(639, 479), 1);
  set_text_colour(d, 14);
  move_text_cursor(d, 3, 5);
  print_text(d, "A\xb0");
  TerminalCell a = terminal_cell(d, 3, 5);
  EXPECT_EQ(a.character, U'A');
  EXPECT_EQ(a.colour, 14);
  EXPECT_EQ(a.background, 0);  // a glyph clears its cell
  EXPECT_EQ(terminal_cell(d, 3, 6).character, 0x2591u);  // the light shade
  TerminalCell blank = terminal_cell(d, 3, 7);
  EXPECT_EQ(blank.character, U' ');
  EXPECT_EQ(blank.background, 1);

  DisplayState t;
  set_screen_mode(t, text_mode);
  t.cells[0] = {0xB2, 0x80 | 0x42};  // dark shade, blinking green on red
  t.cells[1] = {0x00, 0x07};
  TerminalCell shade = terminal_cell(t, 1, 1);
  EXPECT_EQ(shade.character, 0x2593u);
  EXPECT_EQ(shade.colour, 2);
  EXPECT_EQ(shade.background, 4);
  EXPECT_TRUE(shade.blink);
  EXPECT_EQ(terminal_cell(t, 1, 2).character, U' ');
  EXPECT_FALSE(terminal_cell(t, 1, 2).blink);
}

// Paints the cell at (row, column) from 16 rows of 8 hexadecimal colour digits.
void paint_cell(DisplayState& d, int row, int column, const std::vector<std::string>& rows) {
  for (int y = 0; y < cell_height; ++y)
    for (int x = 0; x < cell_width; ++x)
      d.pixels[((row - 1) * cell_height + y) * screen_width + (column - 1) * cell_width + x] =
          static_cast<uint8_t>(std::stoi(rows[y].substr(x, 1), nullptr, 16));
}

TEST(TerminalCells, StraightLinesAmongOtherColoursBecomeTheBoxDrawingCharacterClosestToThem) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    uint32_t character;  // 0: blocks, not lines
    int colour, background;
  };
  const Case cases[] = {
      {"a wall between an open square and a filled one",
       {"000ee222", "000ee222", "000ee222", "000ee222", "000ee222", "000ee222", "000ee222", "000ee222", "000ee222",
        "000ee222", "000ee222", "000ee222", "000ee222", "000ee222", "000ee222", "000ee222"},
       0x2502, 14, 0},
      {"a crossing over a filled square's corner, with a clue number's strokes",
       {"000ee000", "000ee000", "000ee000", "000ee000", "000ee000", "000ee000", "000ee000", "eeeeeeee", "000ee222",
        "0f0ee222", "ff0ee222", "0f0ee222", "0f0ee222", "fffee222", "000ee222", "000ee222"},
       0x253C, 14, 0},
      {"a corner drawn away from the middle", {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
                                               "00000000", "00000000", "00000000", "00000000", "00000bbb", "00000b00",
                                               "00000b00", "00000b00", "00000b00", "00000b44"},
       0x250C, 11, 0},
      {"double lines meeting", {"00c0c000", "00c0c000", "00c0c000", "00c0c000", "00c0c000", "ccc0cccc", "00000000",
                                "cccccccc", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
                                "00000000", "00000000"},
       0x2569, 12, 0},
      {"a line along the top edge", {"ffffffff", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                                     "11111111", "11111111", "11111111", "11111111", "11111111", "11111111",
                                     "11111111", "11111111", "11111144"},
       0x2594, 15, 1},
      {"a line along the right edge", {"0000000f", "0000000f", "0000000f", "0000000f", "0000000f", "0000000f",
                                       "0000000f", "0000000f", "0000000f", "0000000f", "0000000f", "0000000f",
                                       "0000000f", "0000000f", "0000000f", "2000000f"},
       0x2595, 15, 0},
      {"a bar three pixels thick is blocks", {"00000000", "00000000", "00000000", "00000000", "00000000", "eeeeeeee",
                                              "eeeeeeee", "eeeeeeee", "00000000", "00000000", "00000000", "00000000",
                                              "00000000", "00000000", "00000000", "20000000"},
       0, 0, 0},
      {"a diagonal is blocks", {"e0000000", "e0000000", "0e000000", "0e000000", "00e00000", "00e00000", "000e0000",
                                "000e0000", "0000e000", "0000e000", "00000e00", "00000e00", "000000e0", "000000e0",
                                "0000000e", "2000000e"},
       0, 0, 0},
      {"a line ending short of the edges is blocks", {"00000000", "00000000", "00000000", "00000000", "00000000",
                                                      "00000000", "00000000", "00eeee00", "00000000", "00000000",
                                                      "00000000", "00000000", "00000000", "00000000", "00000000",
                                                      "20000000"},
       0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    paint_cell(d, 10, 20, c.rows);
    ASSERT_LT(read_cell(d, 10, 20).character, 0) << "the case must not read as a glyph";
    TerminalCell cell = terminal_cell(d, 10, 20);
    if (c.character == 0) {
      EXPECT_FALSE(cell.character >= 0x2500 && cell.character <= 0x257F) << cell.character;
      EXPECT_NE(cell.character, 0x2594u);
      continue;
    }
    EXPECT_EQ(cell.character, c.character);
    EXPECT_EQ(cell.colour, c.colour);
    EXPECT_EQ(cell.background, c.background);
  }
}

TEST(TerminalCells, EveryBoxDrawingGlyphOfTheFontIsItsOwnCharacterAmongOtherColours) {
  for (int g = 0xB3; g <= 0xDA; ++g) {
    SCOPED_TRACE(g);
    DisplayState d = graphics_display();
    // The glyph in yellow, over black on its left half and green on its right: three colours, no glyph reading.
    for (int y = 0; y < cell_height; ++y)
      for (int x = 0; x < cell_width; ++x)
        d.pixels[(4 * cell_height + y) * screen_width + 9 * cell_width + x] =
            static_cast<uint8_t>((font_glyphs[g][y] & (0x80 >> x)) != 0 ? 14 : x < 4 ? 0 : 2);
    TerminalCell cell = terminal_cell(d, 5, 10);
    EXPECT_EQ(cell.character, cp437_to_unicode[g]);
    EXPECT_EQ(cell.colour, 14);
  }
}

TEST(TerminalCells, AGlyphWithALineUnderItIsUnderlinedAndTheLineLeavesTheCellBelow) {
  struct Case {
    const char* name;
    int depth;        // the line's pixel row in the cell below
    int from, to;     // its first and last x, from the glyph's cell's left edge
    int colour, walls;  // the line's colour, the double line's below it
    bool thick;       // drawn two rows thick
    bool glyph_above; // a glyph, else graphics, stands above
    bool declared;    // the page declares the line as its cursor's mark
    bool underlined;
  };
  const Case cases[] = {
      {"the crossnumber's cursor", 2, 0, 8, 14, 15, false, true, true, true},
      {"the crossword's cursor", 4, 0, 8, 15, 14, false, true, true, true},
      {"a line of the cursor's shape that the page does not declare", 2, 0, 8, 14, 15, false, true, false, false},
      {"a line running on past the cell", 2, 0, 12, 14, 15, false, true, false, false},
      {"a line starting before the cell", 2, -1, 8, 14, 15, false, true, false, false},
      {"a line two pixels thick", 2, 0, 8, 14, 15, true, true, false, false},
      {"a declared mark too far down", 7, 0, 8, 14, 15, false, true, true, false},
      {"a declared mark under graphics: the cursor shows where it is declared", 2, 0, 8, 14, 15, false, false, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    set_text_colour(d, 15);
    move_text_cursor(d, 8, 11);
    print_text(d, c.glyph_above ? "A" : " ");
    if (!c.glyph_above) draw_line(d, at(80, 112), at(87, 119), 5);
    move_text_cursor(d, 9, 10);
    set_text_colour(d, c.walls);
    print_text(d, "\xcd\xcd\xcd");  // a double line, as under the crossnumber's cells
    int y = 8 * cell_height + c.depth;
    draw_line(d, at(80 + c.from, y), at(80 + c.to, y), c.colour);
    if (c.thick) draw_line(d, at(80 + c.from, y + 1), at(80 + c.to, y + 1), c.colour);
    if (c.declared) declare_cursor(d, {1, 1, no_area, {80 + c.from, y, 80 + c.to, y}});
    TerminalCell above = terminal_cell(d, 8, 11);
    EXPECT_EQ(above.underline, c.underlined);
    if (c.glyph_above) {
      EXPECT_EQ(above.character, U'A');
    }
    EXPECT_FALSE(terminal_cell(d, 8, 12).underline);
    EXPECT_FALSE(terminal_cell(d, 9, 11).underline);
    if (c.underlined) {
      // The line is the glyph's: the cells below read as the double line they hold, as its last pixel's does.
      EXPECT_EQ(terminal_cell(d, 9, 11).character, 0x2550u);
      EXPECT_EQ(terminal_cell(d, 9, 12).character, 0x2550u);
    }
  }
}

TEST(TerminalCells, DoubledEachCellIsTwoByTwoWithGlyphsUpperLeftLinesCarriedOnAndFinerBlocks) {
  DisplayState d = graphics_display();
  set_text_colour(d, 14);
  move_text_cursor(d, 5, 10);
  print_text(d, "A\xc5\xb0\xcd");  // a letter, a light crossing, the light shade, a double line
  fill_box(d, at(9 * cell_width + 4 * cell_width, 4 * cell_height), at(9 * cell_width + 4 * cell_width + 1, 4 * cell_height + 3), 12);
  struct Case {
    const char* name;
    int column;
    uint32_t characters[4];
  };
  const Case cases[] = {
      {"a letter stands upper left", 10, {U'A', U' ', U' ', U' '}},
      {"a crossing carries its right and lower arms on", 11, {0x253C, 0x2500, 0x2502, U' '}},
      {"a shade fills all four", 12, {0x2591, 0x2591, 0x2591, 0x2591}},
      {"a double line carries its right arm on", 13, {0x2550, 0x2550, U' ', U' '}},
      {"2 x 4 pixels are a quarter of the upper left cell", 14, {0x2598, U' ', U' ', U' '}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCell out[4];
    terminal_cells_doubled(d, 5, c.column, out);
    for (int q = 0; q < 4; ++q) {
      SCOPED_TRACE(q);
      EXPECT_EQ(out[q].character, c.characters[q]);
    }
  }
  TerminalCell out[4];
  terminal_cells_doubled(d, 5, 14, out);
  EXPECT_EQ(out[0].colour, 12);
  EXPECT_EQ(out[0].background, 0);
}

TEST(TerminalCells, WithoutColoursTextStaysPlainOrBoldAndColouredAreasAreLit) {
  struct Case {
    const char* name;
    uint32_t character;
    int colour, background;
    bool bold, reverse;
  };
  const Case cases[] = {
      {"light grey text on black", U'A', 7, 0, false, false},
      {"yellow text on black", U'A', 14, 0, true, false},
      {"blue text on black", U'A', 1, 0, false, false},
      {"a blank on black", U' ', 0, 0, false, false},
      {"a blank on green", U' ', 2, 2, false, true},
      {"a blank on white", U' ', 15, 15, true, true},
      {"a black quarter on cyan", 0x2598, 0, 3, false, true},
      {"a yellow wall on green", 0x2502, 14, 2, true, false},
      {"a green half on yellow", 0x2580, 2, 14, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCell cell;
    cell.character = c.character, cell.colour = c.colour, cell.background = c.background;
    MonochromeLook look = monochrome_look(cell);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.reverse, c.reverse);
  }
}

// The 256-colour palette's entries nearest to each colour number, worked out by hand from its cube levels
// (0, 95, 135, 175, 215, 255) and grey ramp (8, 18, ..., 238).
constexpr int nearest_of_256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
// The terminal's own sixteen colours, in its order.
constexpr int terminal_of_16[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

TEST(TerminalCells, ColoursMapToTheNearestOfThe256AndToTheTerminalsSixteen) {
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(nearest_256_colour(c), nearest_of_256[c]);
    EXPECT_EQ((c & 8) + ansi_colour(c), terminal_of_16[c]);
  }
}

// ---- The terminal, in tmux -----------------------------------------------------------------------------------

// A colour as tmux reports it: -1 the terminal's default, 0-255 an indexed colour, direct_colour | rgb a direct one.
constexpr int direct_colour = 0x1000000;

enum class Depth { sixteen, palette_256, direct };

// How the terminal host's colours come back from tmux, by the TERM it runs under.
int expected_colour(Depth depth, int colour) {
  switch (depth) {
    case Depth::sixteen: return terminal_of_16[colour];
    case Depth::palette_256: return nearest_of_256[colour];
    case Depth::direct: {
      if (colour == 0) return 0;  // black is the terminal's own colour 0 in the direct colour sequences
      return direct_colour | static_cast<int>(palette_rgb_value(colour));
    }
  }
  return -1;
}

struct PaneCell {
  char32_t character = U' ';
  int colour = -1, background = -1;
  bool bold = false, underline = false, reverse = false;
};

// Reads one UTF-8 character at `i`, advancing it.
char32_t next_utf8(const std::string& s, size_t& i) {
  unsigned char lead = static_cast<unsigned char>(s[i++]);
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : 3;
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return c;
}

// The cells of `capture-pane -p -e` output, `width` to a row (rows padded with blanks on the default colours).
std::vector<std::vector<PaneCell>> pane_cells(const std::string& capture, int width) {
  std::vector<std::vector<PaneCell>> rows;
  std::istringstream lines(capture);
  std::string line;
  PaneCell pen;
  while (std::getline(lines, line)) {
    std::vector<PaneCell> row;
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> p;
        std::stringstream params(line.substr(i + 2, end - i - 2));
        std::string item;
        while (std::getline(params, item, ';')) p.push_back(item.empty() ? 0 : std::stoi(item));
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          int v = p[k];
          if (v == 0) pen = PaneCell{};
          else if (v == 1) pen.bold = true;
          else if (v == 4) pen.underline = true;
          else if (v == 7) pen.reverse = true;
          else if (v == 22) pen.bold = false;
          else if (v == 24) pen.underline = false;
          else if (v == 27) pen.reverse = false;
          else if (v >= 30 && v <= 37) pen.colour = v - 30;
          else if (v >= 90 && v <= 97) pen.colour = v - 90 + 8;
          else if (v >= 40 && v <= 47) pen.background = v - 40;
          else if (v >= 100 && v <= 107) pen.background = v - 100 + 8;
          else if (v == 39) pen.colour = -1;
          else if (v == 49) pen.background = -1;
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? pen.colour : pen.background) = p[k + 2];
            k += 2;
          } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            (v == 38 ? pen.colour : pen.background) = direct_colour | (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4];
            k += 4;
          }
        }
        i = end + 1;
        continue;
      }
      PaneCell cell = pen;
      cell.character = next_utf8(line, i);
      row.push_back(cell);
    }
    row.resize(static_cast<size_t>(width), PaneCell{});
    rows.push_back(row);
  }
  return rows;
}

std::string code_point(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// What a cell of graphics may become: a blank, a block, quadrant or one-eighth line, or a box-drawing character.
bool block_character(char32_t c) { return c == U' ' || (c >= 0x2500 && c <= 0x259F); }

// The screen of a headless picture, to read cells from.
DisplayState screen_of(const fs::path& png) {
  ColourPicture picture = read_png(png);
  DisplayState shown;
  shown.mode = graphics_mode;
  if (picture.width != screen_width || picture.height != screen_height) return shown;
  for (size_t i = 0; i < shown.pixels.size(); ++i) shown.pixels[i] = static_cast<uint8_t>(picture.colours[i] & 15);
  return shown;
}

// "" when every cell of the pane, placed at (top, left), shows what the screen reads there: its glyph, or for
// graphics a block, quadrant or box-drawing character; else the first cell that differs.
std::string first_text_difference(const DisplayState& screen, const std::vector<std::vector<PaneCell>>& pane, int top,
                                  int left) {
  for (int row = 1; row <= graphics_text_rows; ++row)
    for (int column = 1; column <= text_columns; ++column) {
      size_t y = static_cast<size_t>(top + row - 1), x = static_cast<size_t>(left + column - 1);
      if (y >= pane.size() || x >= pane[y].size()) return "the pane is smaller than the screen";
      char32_t shown = pane[y][x].character;
      int reading = read_cell(screen, row, column).character;
      bool same = reading < 0 ? block_character(shown)
                              : shown == (reading == 0 ? U' ' : static_cast<char32_t>(cp437_to_unicode[reading]));
      if (!same)
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": the screen reads " +
               (reading < 0 ? std::string("graphics") : code_point(cp437_to_unicode[reading])) + ", the pane shows " +
               code_point(shown);
    }
  return "";
}

// A tmux server of our own, on a socket in a directory of the test's, with one session running one shell command,
// which then sleeps, so that the pane keeps what it shows.
class Tmux {
 public:
  explicit Tmux(const fs::path& dir) : dir_(dir) {
    std::ofstream conf(dir / "tmux.conf");
    conf << "set -g status off\nset -g default-terminal tmux-256color\n";
  }
  ~Tmux() { run("kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string run(const std::string& arguments) const {
    return command_output("LC_ALL=C.UTF-8 tmux -u -S '" + (dir_ / ("tmux" + std::to_string(server_) + ".sock")).string() + "' -f '" +
                          (dir_ / "tmux.conf").string() + "' " + arguments);
  }
  // Starts a new server (ending the last one) with a session of that size running `command`.
  std::string start(int width, int height, const std::string& command) {
    run("kill-server 2>/dev/null");
    ++server_;
    std::ofstream script(dir_ / "run.sh");
    script << command << "\nexec sleep 600\n";
    script.close();
    return run("new-session -d -s tq -x " + std::to_string(width) + " -y " + std::to_string(height) + " 'sh " +
        (dir_ / "run.sh").string() + "' 2>&1");
  }
  void keys(const std::string& keys) const { run("send-keys -t tq " + keys); }
  std::string capture(bool colours) const { return run(std::string("capture-pane -p -t tq") + (colours ? " -e -N" : "")); }
  // What the pane shows with the lines scrolled off its top before it.
  std::string capture_with_history() const { return run("capture-pane -p -S -200 -t tq"); }
  void resize(int width, int height) const {
    run("resize-window -t tq -x " + std::to_string(width) + " -y " + std::to_string(height));
  }
  pid_t shell_pid() const { return static_cast<pid_t>(std::atoi(run("display-message -p -t tq '#{pane_pid}'").c_str())); }

 private:
  fs::path dir_;
  int server_ = 0;
};

// The process whose parent is `parent`, or -1.
// The lines of a text, without their trailing blanks.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

pid_t child_of(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = file_text(entry.path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::stoi(name));
  }
  return -1;
}

bool process_running(pid_t pid) {
  std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

template <typename Condition>
bool eventually(Condition condition, double seconds = 15) {
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return condition();
}

// A stop of the walk: the keys that lead there (tmux send-keys arguments) and the headless picture of it.
struct Stop {
  const char* keys;
  const char* picture;
};

const Stop walk_stops[] = {
    {"", "title"},
    {"x", "masthead"},
    {"x", "index"},
    {"a", "editorial"},
    {"-l +", "crossnumber"},
    {"Right 5", "crossnumber_typed"},
    {"/", "crossnumber_solution"},
    {"Space q", "crossnumber_left"},
    {"-l +", "crossword"},
    {"Down", "crossword_moved"},
    {"/", "crossword_solution"},
    {"0", "crossword_left"},
};

// The same moments in the headless runner's key script syntax; Esc ends the walk with the exit page.
const char* const walk_script =
    "{shot title} x {shot masthead} x {shot index} a {shot editorial} + {shot crossnumber} {Right} 5 "
    "{shot crossnumber_typed} / {shot crossnumber_solution} {Space} q {shot crossnumber_left} + {shot crossword} "
    "{Down} {shot crossword_moved} / {shot crossword_solution} 0 {shot crossword_left} {Esc}";

// Walks of the cursor through each puzzle: the section's key, then each step in the key script's syntax and as
// tmux send-keys arguments, and the key that leaves the puzzle.
struct CursorStep {
  const char* script;
  const char* keys;
};
struct PuzzleWalk {
  const char* name;
  const char* section;
  std::vector<CursorStep> steps;
  const char* leave;
};
const PuzzleWalk puzzle_walks[] = {
    {"crossnumber_step", "b",
     {{"", ""}, {"{Right}", "Right"}, {"{Right}", "Right"}, {"{Down}", "Down"}, {"7", "7"}, {"{Left}", "Left"},
      {"{Up}", "Up"}, {"{Up}", "Up"}},
     "q"},
    {"crossword_step", "c",
     {{"", ""}, {"{Right}", "Right"}, {"{Right}", "Right"}, {"{Down}", "Down"}, {"{Down}", "Down"}, {"k", "k"},
      {"{Left}", "Left"}, {"{Up}", "Up"}, {"]", "]"}, {"{Down}", "Down"}},
     "0"},
};

// A number in a picture's description ("text_row": 6), or -1.
int description_number(const fs::path& json, const std::string& key) {
  std::string text = file_text(json);
  size_t at = text.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 3);
}

class TerminalHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!on_path("tmux")) {
      skip_reason = "tmux is not installed";
      return;
    }
    if (::access(window_program.c_str(), X_OK) != 0 || ::access(headless_program.c_str(), X_OK) != 0) {
      skip_reason = "torval-quine or torval-quine-headless is not built";
      return;
    }
    shared_dir = fs::temp_directory_path() / ("tq-terminal-" + std::to_string(::getpid()));
    fs::remove_all(shared_dir);
    fs::create_directories(shared_dir / "shots");
    if (run_headless(walk_script, shared_dir) != 0) {
      skip_reason = "the headless runner failed: " + file_text(shared_dir / "headless.err");
      return;
    }
    exit_page = file_text(shared_dir / "headless.out");
    // The cursor's steps through both puzzles.
    fs::path steps = shared_dir / "steps";
    fs::create_directories(steps / "shots");
    std::string script;
    for (const PuzzleWalk& walk : puzzle_walks) {
      script += walk.section;
      for (size_t i = 0; i < walk.steps.size(); ++i)
        script += std::string(" ") + walk.steps[i].script + " {shot " + walk.name + std::to_string(i) + "}";
      script += std::string(" ") + walk.leave + " ? ";  // back to the index page for the next
    }
    script += "{Esc}";
    if (run_headless("x x " + script, steps) != 0) {
      skip_reason = "the headless runner failed on the puzzles' walk: " + file_text(steps / "headless.err");
      return;
    }
    for (const auto& entry : fs::directory_iterator(steps / "shots"))
      if (entry.path().filename().string().find("_step") != std::string::npos)
        fs::copy_file(entry.path(), shared_dir / "shots" / entry.path().filename());
  }

  static void TearDownTestSuite() {
    if (!shared_dir.empty()) fs::remove_all(shared_dir);
  }

  void SetUp() override {
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    dir = shared_dir / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    tmux = std::make_unique<Tmux>(dir);
  }

  void TearDown() override { tmux.reset(); }

  // Starts torval-quine --terminal in a pane of that size under that TERM, with the terminal's modes written
  // before and after, and its exit status. `prelude`: shell commands run first.
  // `option`: the program's command-line argument.
  void start(int width, int height, const std::string& term, const std::string& prelude = "",
             const std::string& option = "--terminal") {
    std::string d = dir.string();
    std::string problem = tmux->start(width, height,
                prelude + "stty -g > '" + d + "/stty.before'; TERM=" + term + " LC_ALL=C.UTF-8 '" + window_program +
                    "' " + option + " 2> '" + d + "/err'; echo $? > '" + d + "/status.tmp'; stty -g > '" + d +
                    "/stty.after'; mv '" + d + "/status.tmp' '" + d + "/status'");
    EXPECT_EQ(problem, "") << "tmux did not start the session";
  }

  pid_t program_pid() {
    pid_t pid = -1;
    eventually([&] { return (pid = child_of(tmux->shell_pid())) > 0; });
    return pid;
  }

  // Waits until the pane shows the headless picture's screen, centred in a pane of `width` x `height`; "" or
  // the first difference.
  std::string wait_for_screen(const std::string& picture, int width, int height) {
    return wait_for_picture(shared_dir / "shots" / (picture + ".png"), width, height);
  }

  std::string wait_for_picture(const fs::path& png, int width, int height) {
    DisplayState screen = screen_of(png);
    std::string difference;
    eventually([&] {
      difference = first_text_difference(screen, pane_cells(tmux->capture(false), width),
                                         (height - graphics_text_rows) / 2, (width - text_columns) / 2);
      return difference.empty();
    });
    return difference;
  }

  bool wait_for_end() {
    return eventually([&] { return fs::exists(dir / "status"); });
  }

  // The run ended with status 0, the terminal's modes as they were, and the exit page printed in the pane.
  void expect_clean_end() {
    ASSERT_TRUE(wait_for_end()) << "torval-quine did not end; its errors: " << file_text(dir / "err");
    EXPECT_EQ(file_text(dir / "status"), "0\n") << file_text(dir / "err");
    EXPECT_FALSE(file_text(dir / "stty.before").empty());
    EXPECT_EQ(file_text(dir / "stty.after"), file_text(dir / "stty.before"));
    // The page starts where the cursor stood when the terminal was given back.
    std::vector<std::string> expected = lines_of(exit_page), shown = lines_of(tmux->capture_with_history());
    ASSERT_GE(expected.size(), static_cast<size_t>(text_mode_rows - 1));
    size_t first = std::find(shown.begin(), shown.end(), expected[0]) - shown.begin();
    ASSERT_LT(first, shown.size()) << "no exit page in the pane:\n" << tmux->capture(false);
    for (int row = 1; row <= text_mode_rows - 1; ++row) {
      std::string line = first + row - 1 < shown.size() ? shown[first + row - 1] : "";
      ASSERT_EQ(line, expected[row - 1]) << "exit page row " << row;
    }
  }

  static inline std::string skip_reason;
  static inline fs::path shared_dir;
  static inline std::string exit_page;
  fs::path dir;
  std::unique_ptr<Tmux> tmux;
};

TEST_F(TerminalHostTest, WalkThroughEverySectionShowsWhatTheScreenReads) {
  struct Size {
    int width, height;
    const char* term;
    Depth depth;
  };
  const Size sizes[] = {{80, 30, "tmux-256color", Depth::palette_256}, {100, 40, "tmux-direct", Depth::direct}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " " + size.term);
    if (command_output(std::string("infocmp ") + size.term + " >/dev/null 2>&1 && echo yes") != "yes\n") {
      ADD_FAILURE() << "the terminal description " << size.term << " is missing (ncurses-term)";
      continue;
    }
    fs::remove(dir / "status");
    start(size.width, size.height, size.term);
    int top = (size.height - graphics_text_rows) / 2, left = (size.width - text_columns) / 2;
    for (const Stop& stop : walk_stops) {
      SCOPED_TRACE(stop.picture);
      if (*stop.keys != '\0') tmux->keys(stop.keys);
      ASSERT_EQ(wait_for_screen(stop.picture, size.width, size.height), "");

      // The colours of the first glyph of each row that has one, and of the first cell of graphics.
      DisplayState screen = screen_of(shared_dir / "shots" / (std::string(stop.picture) + ".png"));
      std::vector<std::vector<PaneCell>> pane = pane_cells(tmux->capture(true), size.width);
      int glyphs = 0, graphics = 0;
      for (int row = 1; row <= graphics_text_rows; ++row)
        for (int column = 1; column <= text_columns; ++column) {
          CellReading reading = read_cell(screen, row, column);
          const PaneCell& cell = pane[top + row - 1][left + column - 1];
          SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
          if (reading.character > ' ' && reading.colour >= 0) {
            EXPECT_EQ(cell.colour, expected_colour(size.depth, reading.colour));
            EXPECT_EQ(cell.background, expected_colour(size.depth, reading.background));
            ++glyphs;
            column = text_columns;  // one a row
          } else if (reading.character < 0 && graphics++ == 0) {
            // Both colours of the block are colours of the cell's pixels.
            std::vector<int> allowed;
            for (int y = 0; y < cell_height; ++y)
              for (int x = 0; x < cell_width; ++x)
                allowed.push_back(expected_colour(
                    size.depth, screen.pixels[((row - 1) * cell_height + y) * screen_width + (column - 1) * cell_width + x]));
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), cell.background), allowed.end());
            if (cell.character != U' ') {
              EXPECT_NE(std::find(allowed.begin(), allowed.end(), cell.colour), allowed.end());
            }
          }
        }
      EXPECT_GT(glyphs, 0);
      if (std::string(stop.picture) == "title") {
        // The title page is block art: many cells of graphics shown as blocks or quarters.
        int blocks = 0;
        for (const auto& row : pane)
          for (const PaneCell& cell : row) blocks += cell.character >= 0x2580 && cell.character <= 0x259F;
        EXPECT_GT(blocks, 300);
      }
    }
    tmux->keys("Escape");
    expect_clean_end();
  }
}

TEST_F(TerminalHostTest, TheSixteenColoursAreTheTerminalsOwn) {
  if (command_output("infocmp xterm-16color >/dev/null 2>&1 && echo yes") != "yes\n")
    GTEST_SKIP() << "the terminal description xterm-16color is missing (ncurses-term)";
  start(80, 30, "xterm-16color");
  tmux->keys("x");
  ASSERT_EQ(wait_for_screen("masthead", 80, 30), "");
  DisplayState screen = screen_of(shared_dir / "shots" / "masthead.png");
  std::vector<std::vector<PaneCell>> pane = pane_cells(tmux->capture(true), 80);
  // "Press Any Key To Go To Index-page", the footer's labels and the banner's first letter.
  const int cells[][2] = {{10, 20}, {29, 3}, {2, 19}};
  for (const auto& at : cells) {
    SCOPED_TRACE("row " + std::to_string(at[0]) + " column " + std::to_string(at[1]));
    CellReading reading = read_cell(screen, at[0], at[1]);
    ASSERT_GT(reading.character, ' ');
    EXPECT_EQ(pane[at[0] - 1][at[1] - 1].colour, terminal_of_16[reading.colour]);
    EXPECT_EQ(pane[at[0] - 1][at[1] - 1].background, terminal_of_16[reading.background]);
  }
  tmux->keys("Escape");
  expect_clean_end();
}

TEST_F(TerminalHostTest, EveryStopSignalEndsWithTheModesRestoredAndTheExitPage) {
  struct Ending {
    const char* name;
    int signal;        // sent to the program, or 0
    const char* keys;  // else typed (tmux send-keys arguments)
  };
  const Ending endings[] = {
      {"SIGINT", SIGINT, ""},
      {"SIGTERM", SIGTERM, ""},
      {"SIGHUP", SIGHUP, ""},
      {"SIGQUIT", SIGQUIT, ""},
      {"Ctrl+C", 0, "C-c"},
      {"Ctrl+\\", 0, "'C-\\'"},
      {"a quit byte in a burst of input", 0, "-H 61 62 1c 63"},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    fs::remove(dir / "status");
    // The terminal's interrupt and quit reach the shell too, which is to go on to its next command.
    start(80, 30, "tmux-256color", "trap true INT QUIT; ");
    tmux->keys("x x");
    ASSERT_EQ(wait_for_screen("index", 80, 30), "");
    if (ending.signal != 0) {
      pid_t pid = program_pid();
      ASSERT_GT(pid, 0);
      ::kill(pid, ending.signal);
    } else {
      tmux->keys(ending.keys);
    }
    expect_clean_end();
  }
}

// A terminal that cannot be taken over, or taken over in a form that would exhaust memory: the row's status and
// message, the terminal's modes as they were, and the magazine shown where it can be.
TEST_F(TerminalHostTest, TerminalsThatCannotBeTakenOverOrAreHugeAreHandled) {
  struct Attack {
    const char* name;
    const char* prelude;   // shell commands before the program
    const char* term;
    const char* option;    // the program's arguments and redirections
    const char* message;   // on standard error when it cannot run, else ""
  };
  const Attack attacks[] = {
      {"a terminal without cursor addressing", "", "dumb", "--terminal",
       "torval-quine: the terminal dumb cannot move its cursor, which the screen needs\n"},
      {"an unknown terminal whose name holds escape sequences", "", "'\033]0;owned\007\033[2J'", "--terminal",
       "torval-quine: ncurses does not know the terminal \\x1b]0;owned\\x07\\x1b[2J\n"},
      {"standard output a file", "", "tmux-256color", "--terminal > /dev/null",
       "torval-quine: standard output is not a terminal\n"},
      {"standard input not a terminal", "", "tmux-256color", "--terminal < /dev/null",
       "torval-quine: standard input is not a terminal\n"},
      // Without a bound on the terminal's size ncurses would take 800 MB for these; the address space allows 256.
      {"LINES and COLUMNS of 3000", "ulimit -v 262144; export LINES=3000 COLUMNS=3000; ", "tmux-256color",
       "--terminal", ""},
      {"a terminal of 4000 x 2500", "ulimit -v 262144; ", "tmux-256color", "--terminal", ""},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    fs::remove(dir / "status");
    bool huge = std::string(attack.name) == "a terminal of 4000 x 2500";
    std::string prelude = attack.prelude;
    // AddressSanitizer's shadow memory needs more address space than any limit leaves.
    if (attack::under_address_sanitizer() && prelude.rfind("ulimit -v 262144; ", 0) == 0) prelude.erase(0, 18);
    start(80, 30, attack.term, prelude, attack.option);
    if (*attack.message != '\0') {
      ASSERT_TRUE(wait_for_end());
      EXPECT_EQ(file_text(dir / "status"), "1\n");
      // One line (a sanitizer's summary of suppressed leaks in the libraries may follow it).
      std::string err = file_text(dir / "err");
      EXPECT_EQ(err.substr(0, err.find('\n') + 1), attack.message) << err;
      EXPECT_EQ(err.find("torval-quine: ", 1), std::string::npos) << err;
      EXPECT_EQ(file_text(dir / "stty.after"), file_text(dir / "stty.before"));
      // Nothing was written to the terminal.
      EXPECT_EQ(lines_of(tmux->capture(false)), std::vector<std::string>(30, "")) << tmux->capture(false);
      continue;
    }
    ASSERT_EQ(wait_for_screen("title", 80, 30), "") << file_text(dir / "err");
    if (huge) {
      tmux->resize(4000, 2500);
      tmux->keys("x");
      // Shown in the upper left part of the terminal, at the bound, each cell of the screen 2 x 2 cells.
      std::string row = std::to_string((terminal_max_rows - 2 * graphics_text_rows) / 2 + 2 * 9);
      EXPECT_TRUE(eventually([&] {
        return tmux->run("capture-pane -p -t tq -S " + row + " -E " + row).find("P r e s s   A n y   K e y") !=
               std::string::npos;
      })) << file_text(dir / "err");
      tmux->resize(80, 30);
    } else {
      tmux->keys("x");
    }
    ASSERT_EQ(wait_for_screen("masthead", 80, 30), "") << file_text(dir / "err");
    tmux->keys("Escape");
    expect_clean_end();
  }
}

TEST_F(TerminalHostTest, EveryKindOfKeyAnswersTheTitlePagesWaitAndKeysWithoutACodeDoNot) {
  struct Key {
    const char* keys;  // tmux send-keys arguments
    bool answers;
  };
  const Key keys[] = {
      {"F1", true},    {"F10", true},  {"Home", true},    {"End", true},  {"PPage", true},     {"NPage", true},
      {"IC", true},    {"DC", true},   {"Up", true},      {"Left", true}, {"BSpace", true},    {"Tab", true},
      {"Enter", true}, {"C-a", true},  {"-l \u00e9", true}, {"M-x", false}, {"-l \u20ac", false},
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(key.keys);
    start(80, 30, "tmux-256color");
    ASSERT_EQ(wait_for_screen("title", 80, 30), "");
    // A key without a code (Alt with a letter, a character outside the code page) is no key press: the x
    // after it is the one that leaves the title page.
    tmux->keys(std::string(key.keys) + (key.answers ? "" : " \\; send-keys -t tq x"));
    ASSERT_EQ(wait_for_screen("masthead", 80, 30), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DisplayState masthead = screen_of(shared_dir / "shots" / "masthead.png");
    EXPECT_EQ(first_text_difference(masthead, pane_cells(tmux->capture(false), 80), 0, 0), "");
  }
}

TEST_F(TerminalHostTest, WithNoDisplayButATerminalTheProgramRunsInTheTerminal) {
  start(80, 30, "tmux-256color", "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; ", "");
  ASSERT_EQ(wait_for_screen("title", 80, 30), "") << file_text(dir / "err");
  tmux->keys("x");
  ASSERT_EQ(wait_for_screen("masthead", 80, 30), "");
  tmux->keys("Escape");
  expect_clean_end();
}

TEST_F(TerminalHostTest, ALostTerminalEndsTheRun) {
  // With SIGHUP ignored, as under nohup, only the terminal's hang-up tells the run that it has gone.
  start(80, 30, "tmux-256color", "trap '' HUP; ");
  pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(wait_for_screen("title", 80, 30), "");
  tmux->run("kill-server");
  EXPECT_TRUE(eventually([&] { return !process_running(pid); }, 10)) << "torval-quine still runs";
}

TEST_F(TerminalHostTest, ASmallTerminalSaysWhatItNeedsAndWhatToDoUntilItIsLargeEnough) {
  start(80, 24, "tmux-256color");
  // The message, broken at spaces, in the first lines and nowhere else; it names both needs and what to do.
  auto message = [&] {
    std::string text;
    for (const std::string& line : lines_of(tmux->capture(false))) {
      size_t end = line.find_last_not_of(' ');
      if (end != std::string::npos) text += (text.empty() ? "" : " ") + line.substr(0, end + 1);
    }
    return text;
  };
  // With the terminal's own size in pixels where the system knows it (tmux gives its panes a cell size), and,
  // since tmux shows no pictures, that pixels would not help here.
  const std::regex said(
      "The magazine needs 80 x 30 cells, or 640 x 480 pixels where the terminal shows pictures; this one is 80 x 24 "
      "cells( \\([0-9]+ x [0-9]+ pixels, without pictures\\))?\\. Make the window larger or the font smaller\\. "
      "Esc or Ctrl\\+C leaves\\.");
  ASSERT_TRUE(eventually([&] { return std::regex_match(message(), said); })) << message();
  std::vector<std::string> rows = lines_of(tmux->capture(false));
  for (size_t y = 3; y < rows.size(); ++y) EXPECT_EQ(rows[y].find_first_not_of(' '), std::string::npos) << y;
  tmux->keys("x");  // unseen, so not taken
  // A size still too small: once the program says so, it has read the key with it (a size change and the keys
  // behind it are taken in one go), so the key cannot be taken for the larger size that follows.
  tmux->resize(85, 24);
  ASSERT_TRUE(eventually([&] { return message().find("this one is 85 x 24 cells") != std::string::npos; }));
  tmux->resize(80, 30);
  ASSERT_EQ(wait_for_screen("title", 80, 30), "");
  tmux->resize(90, 24);
  ASSERT_TRUE(eventually([&] { return message().find("this one is 90 x 24 cells") != std::string::npos; }));
  tmux->resize(90, 32);
  ASSERT_EQ(wait_for_screen("title", 90, 32), "");
  tmux->keys("x");
  ASSERT_EQ(wait_for_screen("masthead", 90, 32), "");
  tmux->keys("Escape");
  expect_clean_end();
}

TEST_F(TerminalHostTest, InTmuxWithoutSixelBothDisplaysAreCellsAndNothingIsLeftOfTheQuestions) {
  for (const char* shown : {"pictures", "cells"}) {
    SCOPED_TRACE(shown);
    fs::remove(dir / "status");
    start(100, 40, "tmux-256color", "", std::string("--terminal --terminal-display ") + shown);
    ASSERT_EQ(wait_for_screen("title", 100, 40), "") << file_text(dir / "err");
    // Around the centred screen the pane is blank: no answer or query shows as text.
    std::vector<std::string> rows = lines_of(tmux->capture(false));
    int top = (40 - graphics_text_rows) / 2, left = (100 - text_columns) / 2;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
      SCOPED_TRACE("pane row " + std::to_string(y));
      std::vector<std::vector<PaneCell>> cells = pane_cells(rows[y] + "\n", 100);
      ASSERT_EQ(cells.size(), 1u);
      const std::vector<PaneCell>& row = cells[0];
      for (int x = 0; x < 100; ++x) {
        bool on_screen = y >= top && y < top + graphics_text_rows && x >= left && x < left + text_columns;
        if (!on_screen) {
          EXPECT_EQ(row[x].character, U' ') << "column " << x;
        }
      }
    }
    EXPECT_EQ(tmux->run("display-message -p -t tq '#{pane_title}'").find("Gi="), std::string::npos);
    tmux->keys("x");
    ASSERT_EQ(wait_for_screen("masthead", 100, 40), "");
    tmux->keys("Escape");
    expect_clean_end();
  }
}

TEST_F(TerminalHostTest, EscLeavesATerminalTooSmallWithTheExitPage) {
  struct Case {
    const char* name;
    const char* keys_before;  // typed while the terminal is large enough
    const char* picture;      // the screen they lead to
  };
  // In the crossword Esc means nothing to the magazine: too small a terminal leaves on it all the same.
  const Case cases[] = {{"at the start", "", ""}, {"made small in the crossword", "x x c", "crossword"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "status");
    start(80, *c.picture != '\0' ? 30 : 24, "tmux-256color");
    if (*c.picture != '\0') {
      tmux->keys(c.keys_before);
      ASSERT_EQ(wait_for_screen(c.picture, 80, 30), "");
      tmux->resize(80, 24);
    }
    ASSERT_TRUE(eventually([&] { return tmux->capture(false).find("leaves.") != std::string::npos; }));
    tmux->keys("Escape");
    expect_clean_end();
  }
}

TEST_F(TerminalHostTest, CursorIsUnderlinedAtEveryStepAndTheGridIsBoxDrawing) {
  for (const PuzzleWalk& walk : puzzle_walks) {
    SCOPED_TRACE(walk.name);
    fs::remove(dir / "status");
    start(80, 30, "tmux-256color");
    tmux->keys(std::string("x x ") + walk.section);
    for (size_t i = 0; i < walk.steps.size(); ++i) {
      std::string picture = walk.name + std::to_string(i);
      SCOPED_TRACE(picture);
      if (*walk.steps[i].keys != '\0') tmux->keys(walk.steps[i].keys);
      ASSERT_EQ(wait_for_screen(picture, 80, 30), "");
      DisplayState screen = screen_of(shared_dir / "shots" / (picture + ".png"));
      fs::path description = shared_dir / "shots" / (picture + ".json");
      int cursor_row = description_number(description, "text_row"), cursor_column = description_number(description, "text_column");
      ASSERT_GT(cursor_row, 0);
      std::vector<std::vector<PaneCell>> pane;
      // The attributes follow the characters in the same write; wait until the underline has moved too.
      eventually([&] {
        pane = pane_cells(tmux->capture(true), 80);
        return pane.size() >= 30 && pane[cursor_row - 1][cursor_column - 1].underline;
      });
      for (int row = 1; row <= graphics_text_rows; ++row)
        for (int column = 1; column <= text_columns; ++column) {
          const PaneCell& cell = pane[row - 1][column - 1];
          bool cursor = row == cursor_row && column == cursor_column;
          if (cell.underline != cursor)
            ADD_FAILURE() << "row " << row << " column " << column << (cursor ? " is the cursor, not underlined" : " underlined");
          if (std::string(walk.name) != "crossword_step" || row < 5 || row > 23 || column < 9 || column > 41) continue;
          // The board: every cell of its walls (the odd rows and columns; the squares' letters stand between)
          // that holds some of their yellow is a box-drawing character in it.
          bool wall = false;
          if (row % 2 == 0 && column % 2 == 0) continue;
          for (int y = 0; y < cell_height && !wall; ++y)
            for (int x = 0; x < cell_width && !wall; ++x)
              wall = screen.pixels[((row - 1) * cell_height + y) * screen_width + (column - 1) * cell_width + x] == 14;
          if (wall && !(cell.character >= 0x2500 && cell.character <= 0x257F && cell.colour == nearest_of_256[14]))
            ADD_FAILURE() << "row " << row << " column " << column << " of the board shows " << code_point(cell.character)
                          << " in colour " << cell.colour;
        }
    }
    tmux->keys(walk.leave);
    tmux->keys("Escape");
    expect_clean_end();
  }
}

// The quarters a block character fills: bit 0 upper left, 1 upper right, 2 lower left, 3 lower right; -1 for
// other characters.
int filled_quarters(char32_t c) {
  switch (c) {
    case U' ': return 0;
    case 0x2598: return 1;
    case 0x259D: return 2;
    case 0x2580: return 3;
    case 0x2596: return 4;
    case 0x258C: return 5;
    case 0x259E: return 6;
    case 0x259B: return 7;
    case 0x2597: return 8;
    case 0x259A: return 9;
    case 0x2590: return 10;
    case 0x259C: return 11;
    case 0x2584: return 12;
    case 0x2599: return 13;
    case 0x259F: return 14;
    case 0x2588: return 15;
    default: return -1;
  }
}

// "" when a pane of 2 x 2 cells a cell of the screen, centred in `width` x `height`, shows the screen: each glyph
// (not a shade, a block or a line) as its character in its upper left cell; each cell of graphics as four block
// or box-drawing characters; and every 2 x 4 pixels of one colour, within 4 x 8 pixels of at most two colours
// that a block character stands for, in that colour. Else the first difference.
std::string first_doubled_difference(const DisplayState& screen, const std::vector<std::vector<PaneCell>>& pane, int width,
                                     int height) {
  int top = (height - 2 * graphics_text_rows) / 2, left = (width - 2 * text_columns) / 2;
  for (int row = 1; row <= graphics_text_rows; ++row)
    for (int column = 1; column <= text_columns; ++column) {
      std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
      size_t y = static_cast<size_t>(top + 2 * (row - 1)), x = static_cast<size_t>(left + 2 * (column - 1));
      if (y + 1 >= pane.size() || x + 1 >= pane[y].size()) return "the pane is smaller than the screen";
      int reading = read_cell(screen, row, column).character;
      char32_t glyph = reading > 0 ? static_cast<char32_t>(cp437_to_unicode[reading]) : U' ';
      if (reading > ' ' && !block_character(glyph)) {
        if (pane[y][x].character != glyph)
          return where + ": the screen reads " + code_point(glyph) + ", the pane shows " + code_point(pane[y][x].character);
        continue;
      }
      if (reading >= 0) continue;
      for (int q = 0; q < 4; ++q) {
        const PaneCell& cell = pane[y + q / 2][x + q % 2];
        // The crossword's clue numbers are digits (TerminalMarks holds them to the page's declarations).
        if (cell.character >= U'0' && cell.character <= U'9') continue;
        if (!block_character(cell.character)) return where + ": graphics shown as " + code_point(cell.character);
        int quarters = filled_quarters(cell.character);
        if (quarters < 0) continue;  // a line
        int x0 = (column - 1) * cell_width + (q % 2) * 4, y0 = (row - 1) * cell_height + (q / 2) * 8;
        std::vector<int> colours;
        for (int py = y0; py < y0 + 8; ++py)
          for (int px = x0; px < x0 + 4; ++px) {
            int c = screen.pixels[py * screen_width + px];
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
          }
        if (colours.size() > 2) continue;
        for (int k = 0; k < 4; ++k) {
          int kx = x0 + (k % 2) * 2, ky = y0 + (k / 2) * 4;
          int c = screen.pixels[ky * screen_width + kx];
          bool uniform = true;
          for (int py = ky; py < ky + 4; ++py)
            for (int px = kx; px < kx + 2; ++px) uniform = uniform && screen.pixels[py * screen_width + px] == c;
          if (!uniform) continue;
          int shown = (quarters >> k) & 1 ? cell.colour : cell.background;
          if (shown != expected_colour(Depth::palette_256, c))
            return where + " quarter " + std::to_string(q) + " part " + std::to_string(k) + ": colour " +
                   std::to_string(c) + " shown as " + std::to_string(shown) + " (" + code_point(cell.character) + " in " +
                   std::to_string(cell.colour) + " on " + std::to_string(cell.background) + ")";
        }
      }
    }
  return "";
}

TEST_F(TerminalHostTest, AtTwiceTheSizeEachCellIsTwoByTwoCellsOfFinerBlocks) {
  start(160, 60, "tmux-256color");
  const char* const stops[][2] = {{"", "title"}, {"x", "masthead"}, {"x c", "crossword_step0"}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop[1]);
    if (*stop[0] != '\0') tmux->keys(stop[0]);
    DisplayState screen = screen_of(shared_dir / "shots" / (std::string(stop[1]) + ".png"));
    std::string difference;
    eventually([&] {
      difference = first_doubled_difference(screen, pane_cells(tmux->capture(true), 160), 160, 60);
      return difference.empty();
    });
    EXPECT_EQ(difference, "");
  }
  // Made smaller, the same run shows a cell of the screen as one cell again.
  tmux->resize(100, 40);
  ASSERT_EQ(wait_for_screen("crossword_step0", 100, 40), "");
  tmux->keys("0 Escape");
  expect_clean_end();
}

// Whether a pane cell's underline shows: the line is drawn in the colour its strokes show in (the background's
// where the cell is reversed), which must not be the colour its ground shows in.
bool underline_shows(const PaneCell& cell) {
  // The terminal's default colours (-1) are its foreground and its background, which differ.
  int ink = cell.colour == -1 ? -2 : cell.colour, ground = cell.background;
  if (cell.reverse) std::swap(ink, ground);
  return cell.underline && ink != ground;
}

TEST_F(TerminalHostTest, TheCursorOnAnEmptySquareShowsAtEveryDepthAndScale) {
  // Where the crossword's cursor stands as it opens, as the page declares it.
  DeclaredCursor opening;
  bool found = false;
  show_golden_walk([&](const DisplayState& d, const std::string&) {
    const KeyOffer* offer = key_offer(d);
    if (!found && offer != nullptr && offer->screen_name == "crossword" && declared_cursor(d) != nullptr)
      opening = *declared_cursor(d), found = true;
  });
  ASSERT_TRUE(found);
  const int row = opening.mark_area.top / cell_height, column = opening.mark_area.left / cell_width + 1;
  struct ColourDepth {
    const char* term;
    const char* colours;
  };
  const ColourDepth depths[] = {{"vt100", "2"}, {"xterm", "8"}, {"xterm-16color", "16"}, {"tmux-256color", "256"},
                          {"tmux-direct", "direct"}};
  for (int scale : {1, 2}) {
    for (const ColourDepth& depth : depths) {
      SCOPED_TRACE(std::string(depth.term) + ", " + depth.colours + " colours, " + std::to_string(scale) + " x " +
                   std::to_string(scale));
      fs::remove(dir / "status");
      const int width = 80 * scale, height = 30 * scale;
      start(width, height, depth.term);
      tmux->keys("x x c");
      const size_t y = static_cast<size_t>((height - scale * graphics_text_rows) / 2 + scale * (row - 1));
      const size_t x = static_cast<size_t>((width - scale * text_columns) / 2 + scale * (column - 1));
      std::vector<std::vector<PaneCell>> pane;
      int underlined = 0;
      ASSERT_TRUE(eventually([&] {
        pane = pane_cells(tmux->capture(true), width);
        underlined = 0;
        for (const auto& cells : pane)
          for (const PaneCell& cell : cells) underlined += cell.underline;
        return y < pane.size() && pane[y][x].underline;
      })) << tmux->capture(false);
      EXPECT_EQ(underlined, 1);
      const PaneCell& cursor = pane[y][x];
      EXPECT_TRUE(underline_shows(cursor)) << "colour " << cursor.colour << " on " << cursor.background;
      // The next square's cell, two screen cells to the right, is an empty square without the cursor.
      const PaneCell& empty = pane[y][x + static_cast<size_t>(2 * scale)];
      EXPECT_EQ(empty.character, U' ');
      EXPECT_FALSE(empty.underline);
      tmux->keys("0");
      tmux->keys("Escape");
      expect_clean_end();
    }
  }
}

TEST_F(TerminalHostTest, WithoutColoursEveryPagesTextAndTheCrosswordsGridStayReadable) {
  if (command_output("infocmp vt100 >/dev/null 2>&1 && echo yes") != "yes\n") GTEST_SKIP() << "no vt100 description";
  start(80, 30, "vt100");
  for (const Stop& stop : walk_stops) {
    SCOPED_TRACE(stop.picture);
    if (*stop.keys != '\0') tmux->keys(stop.keys);
    ASSERT_EQ(wait_for_screen(stop.picture, 80, 30), "");
    DisplayState screen = screen_of(shared_dir / "shots" / (std::string(stop.picture) + ".png"));
    std::vector<std::vector<PaneCell>> pane = pane_cells(tmux->capture(true), 80);
    bool crossword = std::string(stop.picture).rfind("crossword", 0) == 0 && std::string(stop.picture) != "crossword_left";
    int walls = 0;
    for (int row = 1; row <= graphics_text_rows; ++row)
      for (int column = 1; column <= text_columns; ++column) {
        CellReading reading = read_cell(screen, row, column);
        const PaneCell& cell = pane[row - 1][column - 1];
        std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
        if (reading.character > ' ' && reading.colour > 0 && reading.background == 0) {
          // Text: lit strokes on the dark, bold for the bright colours.
          if (cell.reverse || cell.bold != (reading.colour >= 9))
            ADD_FAILURE() << where << ": text in colour " << reading.colour << (cell.reverse ? " reversed" : "")
                          << (cell.bold ? " bold" : " not bold");
        } else if (reading.character == ' ' && reading.background > 0 && !cell.reverse) {
          ADD_FAILURE() << where << ": an area of colour " << reading.background << " is not lit";
        }
        if (crossword && row >= 5 && row <= 23 && column >= 9 && column <= 41 && (row % 2 == 1 || column % 2 == 1) &&
            cell.character >= 0x2500 && cell.character <= 0x257F) {
          ++walls;
          if (cell.reverse) ADD_FAILURE() << where << ": a wall of the board reversed";
        }
      }
    if (crossword) {
      EXPECT_GT(walls, 250) << "the board's walls are not box-drawing characters";
    }
  }
  tmux->keys("Escape");
  expect_clean_end();
}

// ---- Kept runs ------------------------------------------------------------------------------------------------

// A reader's walk in the terminal: batches of keys, each sent at once (more than one key is typed ahead), and
// the same keys as a key script with a picture after each batch.
struct TerminalWalk {
  std::vector<std::string> batches;  // tmux send-keys arguments
  std::string script;                // {shot s0} ... {shot sN}
};

TerminalWalk random_terminal_walk(unsigned seed, int batches, bool single_keys) {
  struct Key {
    const char* tmux;
    const char* script;
  };
  const Key keys[] = {{"a", "a"},         {"b", "b"},         {"c", "c"},         {"+", "+"},       {"-", "-"},
                      {"/", "/"},         {"'?'", "?"},       {"q", "q"},         {"0", "0"},       {"5", "5"},
                      {"7", "7"},         {"e", "e"},         {"T", "T"},         {"]", "]"},       {"Space", "{Space}"},
                      {"Up", "{Up}"},     {"Down", "{Down}"}, {"Left", "{Left}"}, {"Right", "{Right}"},
                      {"Enter", "{Enter}"}, {"BSpace", "{Backspace}"}, {"F1", "{F1}"}, {"Home", "{Home}"}};
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> key(0, std::size(keys) - 1);
  TerminalWalk walk{{"x", "x"}, "{shot s0} x {shot s1} x {shot s2}"};
  for (int b = 0; b < batches; ++b) {
    int n = single_keys || random() % 4 != 0 ? 1 : 2 + static_cast<int>(random() % 3);
    std::string batch, script;
    for (int k = 0; k < n; ++k) {
      const Key& chosen = keys[key(random)];
      batch += std::string(batch.empty() ? "" : " ") + chosen.tmux;
      script += chosen.script;
    }
    walk.batches.push_back(batch);
    walk.script += (n > 1 ? " {ahead}" + script + "{end}" : " " + script) + " {shot s" +
                   std::to_string(walk.batches.size()) + "}";
  }
  return walk;
}

// Plays a save with the headless runner: its exit status, its last picture in DIR/replay/end.png.
int play_save(const fs::path& save, const fs::path& dir) {
  fs::create_directories(dir / "replay");
  pid_t h = start({headless_program, "--keys-file", save.string(), "--shots", (dir / "replay").string()}, {},
                  dir / "replay.out", dir / "replay.err");
  return finish(h, 60);
}

TEST_F(TerminalHostTest, AKeptRunPlaysToTheLastScreenAndResumesThere) {
  struct Case {
    const char* name;
    unsigned seed;
    int batches;
  };
  const Case cases[] = {{"a short walk", 11, 20}, {"a walk typed ahead", 12, 60}, {"a long walk", 13, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path walk_dir = dir / std::to_string(c.seed);
    fs::create_directories(walk_dir / "shots");
    TerminalWalk walk = random_terminal_walk(c.seed, c.batches, false);
    ASSERT_EQ(run_headless(walk.script, walk_dir), 3) << file_text(walk_dir / "headless.err");
    fs::path last = walk_dir / "shots" / ("s" + std::to_string(walk.batches.size()) + ".png");
    fs::path save = walk_dir / "run.keys";

    fs::remove(dir / "status");
    start(80, 30, "tmux-256color", "", "--terminal --resume '" + save.string() + "'");
    std::mt19937 pause(c.seed);
    for (const std::string& batch : walk.batches) {
      tmux->keys(batch);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause() % 30));
    }
    ASSERT_EQ(wait_for_picture(last, 80, 30), "");
    pid_t pid = program_pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    expect_clean_end();

    // The save names itself on its first line, and, played by the headless runner, ends on the same screen, pixel
    // for pixel.
    EXPECT_EQ(file_text(save).rfind(std::string(kept_run_header) + "\n", 0), 0u);
    EXPECT_EQ(play_save(save, walk_dir), 3) << file_text(walk_dir / "replay.err");
    EXPECT_EQ(first_difference(read_png(last), read_png(walk_dir / "replay" / "end.png")), "");

    // Resumed in the terminal, the run is back on that screen, and goes on from there.
    fs::remove(dir / "status");
    start(80, 30, "tmux-256color", "", "--terminal --resume '" + save.string() + "'");
    ASSERT_EQ(wait_for_picture(last, 80, 30), "") << file_text(dir / "err");
    EXPECT_EQ(file_text(dir / "err"), "torval-quine: resumed from " + path_for_reader(save.string()) + "\n");
    fs::path more_dir = walk_dir / "more";
    fs::create_directories(more_dir / "shots");
    ASSERT_EQ(run_headless(walk.script + " {Right} {shot more}", more_dir), 3);
    tmux->keys("Right");
    ASSERT_EQ(wait_for_picture(more_dir / "shots" / "more.png", 80, 30), "");
    ::kill(program_pid(), SIGTERM);
    expect_clean_end();
    EXPECT_EQ(play_save(save, more_dir), 3) << file_text(more_dir / "replay.err");
    EXPECT_EQ(first_difference(read_png(more_dir / "shots" / "more.png"), read_png(more_dir / "replay" / "end.png")),
              "");
  }
}

TEST_F(TerminalHostTest, AKilledRunLeavesASaveThatResumesToItsLastScreenOrTheOneBefore) {
  TerminalWalk walk = random_terminal_walk(21, 40, true);
  fs::create_directories(dir / "shots");
  ASSERT_EQ(run_headless(walk.script, dir), 3) << file_text(dir / "headless.err");
  std::mt19937 random(21);
  fs::path save = dir / "run.keys";
  size_t sent = 0;
  for (int kill = 0; kill < 4 && sent < walk.batches.size(); ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(sent) + " keys");
    fs::remove(dir / "status");
    start(80, 30, "tmux-256color", "", "--terminal --resume '" + save.string() + "'");
    pid_t pid = program_pid();
    ASSERT_GT(pid, 0);
    // Each run resumes where the last was killed: wait until that screen is up, then walk on.
    ASSERT_EQ(wait_for_picture(dir / "shots" / ("s" + std::to_string(sent) + ".png"), 80, 30), "");
    size_t stop = std::min(walk.batches.size(), sent + 1 + random() % 10);
    for (; sent < stop; ++sent) {
      ASSERT_EQ(wait_for_picture(dir / "shots" / ("s" + std::to_string(sent) + ".png"), 80, 30), "");
      tmux->keys(walk.batches[sent]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(eventually([&] { return !process_running(pid); }));

    // The save reads to its end, and ends on the screen of the last key or the one before.
    ASSERT_EQ(play_save(save, dir), 3) << file_text(dir / "replay.err");
    std::string why;
    const int back = replayed_shot_back(dir / "shots", sent, read_png(dir / "replay" / "end.png"), why);
    EXPECT_NE(back, -1) << why;
    if (back != 0) --sent;  // the next run resumes one key behind, and types that key again
  }
}

// The pane's row `row` (0-based) as text, blanks at its end dropped.
std::string pane_row(const std::string& capture, size_t row) {
  std::vector<std::string> rows = lines_of(capture);
  std::string text = row < rows.size() ? rows[row] : "";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The first `columns` characters of a UTF-8 text, as a row of that many cells shows it ("…" takes one cell).
std::string first_columns(const std::string& text, size_t columns) {
  size_t at = 0;
  for (size_t shown = 0; at < text.size() && shown < columns; ++shown)
    do ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80);
  return text.substr(0, at);
}

// A notice as the terminal's last row of `columns` cells shows it: whole where it fits, else cut one cell short
// with "…" in the last.
std::string notice_row(const std::string& text, size_t columns) {
  const std::string shown = first_columns(text, columns);
  return shown.size() == text.size() ? text : first_columns(text, columns - 1) + "\u2026";
}

// In a terminal one row taller than the screen, the kept run's notice stands on the last row from the first frame,
// under a screen left whole; the farewell under the exit page says where the run is kept, or that it is not.
TEST_F(TerminalHostTest, AKeptRunsNoticeStandsUnderTheScreenFromTheStartAndInTheFarewell) {
  struct Case {
    const char* name;
    std::string save;      // what the save holds at the start
    const char* screen;    // the first screen shown
    std::string row;       // the last row of the pane, after the save's path
    std::string farewell;  // the line under the exit page, with the save's path for PATH
  };
  const std::string kept = std::string(kept_run_header) + "\n";
  const Case cases[] = {
      {"a kept run resumed", kept + "x\n", "masthead", "resumed from PATH",
       "torval-quine: the run is kept in PATH; torval-quine --resume goes on from there"},
      {"an unusable save", kept + "x\n{Bogus}\n", "title",
       "the saved run is not used: PATH line 3: unknown key token: {Bogus}; starting afresh, not kept",
       "torval-quine: this run was not kept; the save PATH is left as it was"},
  };
  auto with_path = [](std::string text, const std::string& path) {
    return text.replace(text.find("PATH"), 4, path);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path save = dir / "s.keys";
    std::ofstream(save, std::ios::binary | std::ios::trunc) << c.save;
    const std::string path = path_for_reader(save.string());
    fs::remove(dir / "status");
    start(80, 31, "tmux-256color", "", "--terminal --resume '" + save.string() + "'");
    ASSERT_EQ(wait_for_screen(c.screen, 80, 31), "") << file_text(dir / "err");
    std::string row;
    EXPECT_TRUE(eventually([&] {
      return (row = pane_row(tmux->capture(false), 30)) == notice_row(with_path(c.row, path), 80);
    })) << row;
    tmux->keys(std::string(c.screen) == "title" ? "x" : "");
    ASSERT_EQ(wait_for_screen("masthead", 80, 31), "");
    tmux->keys("Escape");
    expect_clean_end();
    const std::string said = file_text(dir / "err");
    EXPECT_EQ(said.substr(said.rfind('\n', said.size() - 2) + 1), with_path(c.farewell, path) + "\n") << said;
    EXPECT_EQ(file_text(save), c.save) << "the save as it was: nothing was kept after the Esc that ended the run";
  }
}

// A save that can no longer be written (here a file size limit, as a full disk would) is said on the last row and
// in the farewell, never across the screen, and the run goes on.
TEST_F(TerminalHostTest, ASaveWriteThatFailsIsSaidBesideTheScreenAndTheRunGoesOn) {
  for (int height : {31, 30}) {
    SCOPED_TRACE(height);
    fs::path save = dir / "full.keys";
    // Exactly the limit's 512 bytes: the save's first line, the masthead's keys, which the run replays, and blanks.
    const std::string kept = std::string(kept_run_header) + "\n";
    std::ofstream(save, std::ios::binary | std::ios::trunc) << kept + "x" + std::string(510 - kept.size(), ' ') + "\n";
    const std::string said = "progress cannot be kept: cannot write the run to " + quoted_path(save.string()) +
                             ": File too large; the rest of the run is not kept";
    fs::remove(dir / "status");
    start(80, height, "tmux-256color", "trap '' XFSZ; ulimit -f 1; ",
          "--terminal --resume '" + save.string() + "'");
    ASSERT_EQ(wait_for_screen("masthead", 80, height), "") << file_text(dir / "err");
    tmux->keys("x");
    ASSERT_EQ(wait_for_screen("index", 80, height), "");
    tmux->keys("a");  // the masthead's key was written, and failed, once the index page was shown; the run goes on
    ASSERT_EQ(wait_for_screen("editorial", 80, height), "") << tmux->capture(false);
    if (height == 31) {
      std::string row;
      EXPECT_TRUE(eventually([&] { return (row = pane_row(tmux->capture(false), 30)) == notice_row(said, 80); }))
          << row;
    }
    EXPECT_EQ(file_text(dir / "err"), "torval-quine: resumed from " + path_for_reader(save.string()) + "\n");
    tmux->keys("Escape");
    expect_clean_end();
    EXPECT_NE(file_text(dir / "err").find("torval-quine: " + said + "\n"), std::string::npos) << file_text(dir / "err");
    EXPECT_EQ(fs::file_size(save), 512u) << "the save is left whole";
  }
}

TEST_F(TerminalHostTest, ABadSaveIsNamedInOneLineAndLeftAsItIsWhileTheMagazineStartsAfresh) {
  std::string long_line(longest_script_line + 10, 'a');
  std::string millions;
  for (int line = 0; line < 5001; ++line) millions += std::string(1000, 'a') + "\n";
  const std::string kept = std::string(kept_run_header) + "\n";
  struct Case {
    const char* name;
    std::string save;   // what the save holds; "/" for a folder in its place
    bool held;          // another program holds the save
    std::string said;   // what the one line says, "@" standing for the save's name
    int status;         // once the reader leaves at the masthead
  };
  const Case cases[] = {
      {"a bad token", kept + "x\n{Bogus}\n", false, "the saved run is not used: @ line 3: unknown key token: {Bogus}", 0},
      {"cut inside a group", kept + "x\n{ahead}ab", false,
       "the saved run is not used: @ line 3: {ahead} without {end}: the script ends inside its group", 0},
      {"cut inside a token", kept + "x\n{Es", false,
       "the saved run is not used: @ line 3: unknown key token: {Es (no closing brace)", 0},
      {"not ASCII", kept + "x\n\xc3\xa9\n", false, "the saved run is not used: @ line 3: unknown key token: byte 195", 0},
      {"a zero byte", kept + std::string("x\n\0\n", 4), false,
       "the saved run is not used: @ line 3: unknown key token: byte 0", 0},
      {"a line over the limit", kept + "x\n" + long_line + "\n", false,
       "the saved run is not used: @: line 3 is longer than 1048576 bytes", 0},
      {"millions of keys", kept + millions, false,
       "the saved run is not used: @ line 5002: more than 5000000 key presses by this line, more than a kept run may "
       "hold", 0},
      {"not a kept run", "x\n{Esc}\n", false,
       "@ is not a run kept by the magazine (its first line is not {kept run}) and is left as it is", 0},
      {"a folder", "/", false, "cannot open @: Is a directory", 0},
      {"held by another program", kept + "x\n", true,
       "@ is being kept by another run of the magazine, process " + std::to_string(::getpid()), kept_elsewhere_status},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path save = dir / "run.keys";
    fs::remove_all(save);
    if (c.save == "/") {
      fs::create_directories(save);
    } else {
      std::ofstream(save, std::ios::binary) << c.save;
    }
    int held = -1;
    if (c.held) {
      held = ::open(save.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);
    }
    fs::remove(dir / "status");
    start(80, 30, "tmux-256color", "", "--terminal --resume '" + save.string() + "'");
    if (c.status == 0) {
      ASSERT_EQ(wait_for_screen("title", 80, 30), "") << file_text(dir / "err");
      tmux->keys("x");
      ASSERT_EQ(wait_for_screen("masthead", 80, 30), "");
      tmux->keys("Escape");
    }
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(file_text(dir / "status"), std::to_string(c.status) + "\n");
    std::string ending = c.status == 0 ? "; the magazine starts afresh, and this run is not kept\n"
                                       : "; this one does not start\n";
    std::string said = c.said;
    said.replace(said.find('@'), 1, quoted_path(save.string()));
    // The farewell under the exit page says again that the run was not kept.
    std::string farewell = c.status == 0 ? "torval-quine: this run was not kept; the save " +
                                               path_for_reader(save.string()) + " is left as it was\n"
                                         : "";
    EXPECT_EQ(file_text(dir / "err"), "torval-quine: " + said + ending + farewell);
    if (c.save != "/") {
      EXPECT_TRUE(file_text(save) == c.save) << "the save was changed";
    }
    if (held >= 0) ::close(held);
  }
}

}  // namespace

namespace {

// Two programs on one save: while the first runs on it, having replayed it, a second is refused (status 5, naming
// the first) and leaves the save as it is, with --fresh too; the first goes on keeping its run in it.
TEST_F(TerminalHostTest, ASecondRunOnALiveSaveIsRefusedAndTheFirstGoesOnKeepingIt) {
  const std::string header = std::string(kept_run_header) + "\n";
  fs::path save = dir / "run.keys";
  std::ofstream(save, std::ios::binary) << header << "x\n";
  start(80, 30, "tmux-256color", "", "--terminal --resume '" + save.string() + "'");
  ASSERT_EQ(wait_for_screen("masthead", 80, 30), "") << file_text(dir / "err");
  pid_t first = program_pid();
  ASSERT_GT(first, 0);
  tmux->keys("x");
  ASSERT_EQ(wait_for_screen("index", 80, 30), "");
  ASSERT_TRUE(eventually([&] { return file_text(save) == header + "x\nx\n"; })) << file_text(save);
  const std::vector<std::vector<std::string>> seconds = {{"--resume", save.string()},
                                                         {"--resume", save.string(), "--fresh"}};
  for (const std::vector<std::string>& args : seconds) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> argv = {window_program};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t second = ::start(argv, {"DISPLAY=", "WAYLAND_DISPLAY="}, dir / "second.out", dir / "second.err");
    EXPECT_EQ(finish(second, 10), kept_elsewhere_status);
    EXPECT_EQ(file_text(dir / "second.err"), "torval-quine: " + quoted_path(save.string()) +
                                                 " is being kept by another run of the magazine, process " +
                                                 std::to_string(first) + "; this one does not start\n");
    EXPECT_EQ(file_text(save), header + "x\nx\n");
  }
  tmux->keys("a");
  ASSERT_EQ(wait_for_screen("editorial", 80, 30), "");
  ::kill(first, SIGTERM);
  expect_clean_end();
  EXPECT_EQ(file_text(save), header + "x\nx\na\n");
}

}  // namespace
