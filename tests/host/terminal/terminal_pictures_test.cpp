// The terminal's pictures: the terminal's answers read back, the picture's place and factor, the changed parts,
// the sixel and kitty sequences decoded back into what a terminal would show after each step of a walk, and
// torval-quine --terminal in xterm's VT340 emulation under Xvfb, its window compared with the headless runner's
// pictures at every stop. The xterm test is skipped when Xvfb, xdotool, import or xterm is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "host/common/screen_colours.h"
#include "host/desktop_harness.h"
#include "host/common/key_script.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_pictures.h"
#include "support/key_script_groups.h"
#include "support/scripted_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- What the terminal answers -------------------------------------------------------------------------------

TEST(TerminalAnswers, ProtocolCellSizeAndLimitsComeFromTheAnswersAndSizesBeyondTheBoundsSayNothing) {
  // A font size of 0 stands for a cell size that the answers did not give, and a largest size of 0
  // for no bound given. The answered field is false in the last row alone, so a terminal without
  // pictures still counts as one that answered.
  struct Case {
    const char* name;
    std::string answers;
    PictureProtocol protocol;
    int font_width, font_height, largest_width, largest_height;
    bool answered;
  };
  // The size answers give height before width. In the window case 4;480;800 is 480 pixels high and
  // 800 wide, which over 80 columns and 30 rows makes cells of 800 / 80 = 10 by 480 / 30 = 16. The
  // kitty row gives a cell size and a window size that agree (600 / 30 = 20, 800 / 80 = 10), so it
  // does not tell which of the two was used.
  const Case cases[] = {
      {"a VT340 with sixel graphics (4 among the features) and the largest image it draws",
       "\x1b[?2;0;2000;1500S\x1b[?63;1;2;4;6;9;15;16;22;28c", PictureProtocol::sixel, 0, 0, 2000, 1500, true},
      {"a sixel terminal that does not say how large: xterm's bound", "\x1b[?63;1;2;4;6;9;15;16;22;28c",
       PictureProtocol::sixel, 0, 0, 1000, 1000, true},
      {"a terminal without sixel: a 4 as its class is no feature", "\x1b[?4;1;2c", PictureProtocol::none, 0, 0, 0, 0,
       true},
      {"tmux: no pictures", "\x1b[?1;2c", PictureProtocol::none, 0, 0, 0, 0, true},
      {"kitty: the graphics answer, then the cell size", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;600;800t\x1b[?62;c",
       PictureProtocol::kitty, 10, 20, 0, 0, true},
      {"a graphics error is no kitty", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c", PictureProtocol::none, 0, 0, 0, 0, true},
      {"the window size in pixels gives the cell size by the terminal's cells", "\x1b[4;480;800t\x1b[?62;4c",
       PictureProtocol::sixel, 10, 16, 1000, 1000, true},
      {"a graphics geometry that failed says nothing", "\x1b[?2;3;0;0S\x1b[?62;4c", PictureProtocol::sixel, 0, 0, 1000,
       1000, true},
      {"xterm as it comes: its geometry answer fails (no sixel), and no 4 among its features",
       "\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", PictureProtocol::none, 0, 0, 0, 0, true},
      {"a cell of 2,000 pixels after kitty's OK is no cell size",
       "\x1b_Gi=31;OK\x1b\\\x1b[6;2000;2000t\x1b[?62;c", PictureProtocol::kitty, 0, 0, 0, 0, true},
      {"absurd numbers say nothing: too many digits, a window of a million pixels, a sixel bound of 99,999",
       "\x1b[6;99999999999;7t\x1b[4;999999;999999t\x1b[?2;0;99999;99999S\x1b[?62;4c", PictureProtocol::sixel, 0, 0,
       1000, 1000, true},
      {"a cell of 8 x 16 among answers that cannot be read", "\x1b[?1;2;3;4$y\x1b[6;16;8t\x1b_Gi=9\x1b\\\x1b[?62;c",
       PictureProtocol::none, 8, 16, 0, 0, true},
      {"no answer at all", "", PictureProtocol::none, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 80 columns and 30 rows matter where the answers hold a window size in pixels and no usable
    // cell size; the expected widths and heights above are worked out from them.
    TerminalAbilities abilities = read_terminal_answers(c.answers, 80, 30);
    EXPECT_EQ(abilities.protocol, c.protocol);
    EXPECT_EQ(abilities.font_width, c.font_width);
    EXPECT_EQ(abilities.font_height, c.font_height);
    EXPECT_EQ(abilities.largest_width, c.largest_width);
    EXPECT_EQ(abilities.largest_height, c.largest_height);
    EXPECT_EQ(abilities.answered, c.answered);
  }
}

// A first argument that is not empty is enough by itself, whatever the terminal type says. When it
// is null or empty, the type decides, and a name starting with tmux or screen counts as a
// multiplexer.
TEST(TerminalAnswers, OnlyATerminalOutsideAMultiplexerIsSentTheGraphicsQuery) {
  EXPECT_TRUE(inside_multiplexer("/tmp/tmux-0/default,1,0", "xterm-256color"));
  EXPECT_TRUE(inside_multiplexer(nullptr, "tmux-256color"));
  EXPECT_TRUE(inside_multiplexer("", "screen.xterm-256color"));
  EXPECT_FALSE(inside_multiplexer(nullptr, "xterm-kitty"));
  EXPECT_FALSE(inside_multiplexer("", "xterm"));
  // Every query is one the device attributes' answer follows, so that the answer ends the wait.
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics);
    std::string queries = terminal_queries(graphics);
    // The graphics query is told by its opening, escape underscore G, which must be there exactly
    // when it was asked for.
    EXPECT_EQ(queries.find("\x1b_G") != std::string::npos, graphics);
    // The device attributes query is three characters long, so finding its last occurrence at size
    // minus 3 means that nothing follows it. A query placed after it could be answered when the
    // reader has already stopped waiting.
    EXPECT_EQ(queries.rfind("\x1b[c"), queries.size() - 3);
  }
}

// A pseudo-terminal whose far end the test holds: what the program writes, and what the terminal answers.
struct PseudoTerminal {
  // Both ends stay -1 when openpty fails, so the destructor closes nothing; the user of the struct
  // has to check an end before using it, as the test below does with near.
  int far = -1, near = -1;
  PseudoTerminal() {
    if (openpty(&far, &near, nullptr, nullptr, nullptr) != 0) return;
    termios modes{};
    tcgetattr(near, &modes);
    // Line editing and echo start switched on, so a test that needs them off has to clear them
    // itself and does not depend on the system's defaults.
    modes.c_lflag |= ICANON | ECHO;
    tcsetattr(near, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    if (far >= 0) close(far);
    if (near >= 0) close(near);
  }
  // This drains what was written to the near end. The far end is made non-blocking first, because
  // the loop ends when read returns nothing more and a blocking read would hang there. The flag
  // stays set afterwards, and a second call returns just what was written since the first.
  std::string written() const {
    std::string out;
    char buffer[512];
    fcntl(far, F_SETFL, fcntl(far, F_GETFL) | O_NONBLOCK);
    ssize_t n;
    while ((n = read(far, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
};

// A thread plays the terminal on the far end while the reader asks on the near end. Four things
// are then checked: what was recognised, how long it took, which bytes were kept as keys, and that
// nothing but the questions was written.
TEST(TerminalAnswers, AskingATerminalReadsItsAnswersUntilTheDeviceAttributesOrTheTimeLimitAndKeepsKeysApart) {
  struct Case {
    const char* name;
    std::string answers;  // what the terminal sends once the questions are out ("" a terminal that answers nothing)
    int answer_after_ms;  // when it sends it
    bool graphics_query;
    PictureProtocol protocol;
    bool answered;
    std::string keys;  // the reader's keys among the answers, as the reader keeps them
  };
  const Case cases[] = {
      {"a terminal that answers nothing", "", 0, true, PictureProtocol::none, false, ""},
      {"a sixel terminal, with keys typed before and between the answers", "q\x1b[6;13;6t\x1b[A\x1b[?62;4c", 0, true,
       PictureProtocol::sixel, true, "q\x1b[A"},
      {"inside a multiplexer, without the graphics query", "\x1b[?1;2c", 0, false, PictureProtocol::none, true, ""},
      {"an answer later than the time limit is not waited for, and is still no key", "x\x1b[6;13;6t\x1b[?62;4c", 400,
       true, PictureProtocol::none, false, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal pty;
    ASSERT_GE(pty.near, 0);
    // The modes ncurses leaves: no echo, no line editing.
    termios modes{};
    tcgetattr(pty.near, &modes);
    // With echo left on, the terminal's answers would come back out at the far end and be counted
    // among the program's questions at the end of the case. With line editing left on, a read
    // would wait for a newline that the answers do not contain.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // A read returns as soon as one byte is there, with no timer between bytes.
    modes.c_cc[VMIN] = 1, modes.c_cc[VTIME] = 0;
    tcsetattr(pty.near, TCSANOW, &modes);
    // The thread uses the case and the pseudo-terminal by reference, so it has to be joined before
    // the loop body ends. The checks between here and the join are not fatal ones, which matters
    // because leaving the scope with the thread still running would end the whole program.
    std::thread terminal([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.answer_after_ms));
      if (!c.answers.empty()) {
        EXPECT_EQ(write(pty.far, c.answers.data(), c.answers.size()), static_cast<ssize_t>(c.answers.size()));
      }
    });
    TerminalReader reader;
    reader.in = pty.near;
    const auto start = Clock::now();
    // The limit of 150 milliseconds lies between the two kinds of case: answers sent at once
    // arrive well before it, and the one sent after 400 milliseconds arrives after it.
    TerminalAbilities abilities = ask_terminal(reader, pty.near, 150, c.graphics_query, -1);
    const auto waited = Clock::now() - start;
    terminal.join();
    EXPECT_EQ(abilities.protocol, c.protocol);
    EXPECT_EQ(abilities.answered, c.answered);
    // A terminal that answers is not waited for to the limit.
    if (c.answered) {
      // 140 is just below the limit of 150, so a wait that ran to its limit fails here even though
      // the answers were read correctly.
      EXPECT_LT(waited, std::chrono::milliseconds(140));
    }
    if (c.protocol == PictureProtocol::sixel) {
      // The answer 6;13;6 names the height first: cells 13 pixels high and 6 wide. Mixing up the
      // two numbers would show here.
      EXPECT_EQ(abilities.font_width, 6);
      EXPECT_EQ(abilities.font_height, 13);
    }
    // What comes after the time limit is read later as it would be in the run: the keys kept, the answers apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    read_terminal_input(reader);
    // In the sixel case the bytes are q, a cell size answer, the up arrow's sequence and the
    // attributes. The arrow begins with the same escape and bracket as the answers, yet it has to
    // stay with the keys, after the q.
    EXPECT_EQ(reader.waiting.keys, c.keys);
    if (!c.answered && !c.answers.empty()) {
      // The late attributes no longer change the abilities already returned, but they must be
      // filed with the answers, or they would be taken for typing.
      EXPECT_TRUE(holds_device_attributes(reader.waiting.answers));
    }
    // The questions and nothing else.
    EXPECT_EQ(pty.written(), terminal_queries(c.graphics_query));
  }
}

// ---- Where the picture goes ----------------------------------------------------------------------------------

TEST(PictureLayout, TheLargestWholeFactorCentredOnWholeCellsAboveTheLastRow) {
  // Sizes of the terminal are in cells and those of the font, the largest image and the source in
  // pixels; a largest size of 0 sets no bound. The expected column and row are cells counted from
  // 0.
  struct Case {
    const char* name;
    int columns, rows, font_width, font_height, largest_width, largest_height, source_width, source_height;
    int factor, left_column, top_row;
  };
  // The picture's cells are rounded up and the free cells halved downwards, with the last row left
  // out. In the second case 640 / 6 gives 107 columns and 480 / 13 gives 37 rows, so the corner is
  // (220 - 107) / 2 = 56 and (77 - 37) / 2 = 20. In the fourth, 29 rows of 16 pixels are 464, too
  // few for 480, while 400 pixels take 25 rows and start at (29 - 25) / 2 = 2.
  const Case cases[] = {
      // 1320 x 1001 pixels above the last row: twice 640 x 480 is 214 x 74 cells of 6 x 13.
      {"twice in a large xterm", 220, 78, 6, 13, 0, 0, 640, 480, 2, 3, 1},
      {"the terminal's largest image keeps it once", 220, 78, 6, 13, 1000, 1000, 640, 480, 1, 56, 20},
      {"exactly once: 80 x 31 cells of 8 x 16", 80, 31, 8, 16, 0, 0, 640, 480, 1, 0, 0},
      {"the last row would be needed: no picture", 80, 30, 8, 16, 0, 0, 640, 480, 0, 0, 0},
      {"the text screen's 640 x 400 fits where 480 rows do not", 80, 30, 8, 16, 0, 0, 640, 400, 1, 0, 2},
      {"three times in a wide terminal, centred across", 300, 100, 7, 15, 0, 0, 640, 480, 3, 12, 1},
      {"the cell size unknown: no picture", 200, 60, 0, 0, 0, 0, 640, 480, 0, 0, 0},
      // 3840 x 2880 pixels: 30 x 12 cells of 128 x 256.
      {"the largest cells in the largest terminal: no side over 4096 pixels", 512, 192, 128, 256, 0, 0, 640, 480, 6,
       241, 89},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalAbilities terminal;
    terminal.font_width = c.font_width, terminal.font_height = c.font_height;
    terminal.largest_width = c.largest_width, terminal.largest_height = c.largest_height;
    PictureLayout layout = picture_layout(c.columns, c.rows, terminal, c.source_width, c.source_height);
    EXPECT_EQ(layout.factor, c.factor);
    // A factor of 0 means that no picture is drawn, so its size and place are not compared.
    if (c.factor == 0) continue;
    EXPECT_EQ(layout.width, c.source_width * c.factor);
    EXPECT_EQ(layout.height, c.source_height * c.factor);
    EXPECT_EQ(layout.left_column, c.left_column);
    EXPECT_EQ(layout.top_row, c.top_row);
  }
}

TEST(PictureParts, ChangedRectanglesCoverEveryChangedPixelInWholeCellsAndNoUnchangedCellRow) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // screen pixels
    int factor, font_width, font_height;
    size_t rectangles;
  };
  const Case cases[] = {
      {"one pixel once in 8 x 16 cells", {{100, 100}}, 1, 8, 16, 1},
      {"one pixel twice in 6 x 13 cells, across a cell edge", {{3, 6}}, 2, 6, 13, 1},
      {"the last pixel of the screen", {{639, 479}}, 2, 6, 13, 1},
      {"two pixels in the same cell row far apart: one wide rectangle", {{10, 50}, {600, 52}}, 1, 8, 16, 1},
      {"two cell rows apart: two rectangles", {{10, 10}, {10, 200}}, 1, 8, 16, 2},
      {"adjacent cell rows merge", {{10, 15}, {300, 16}}, 1, 8, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two screens are equal except at the listed pixels. The colours 1 and 14 have no meaning
    // here beyond being different.
    std::vector<uint8_t> before(screen_width * screen_height, 1), after = before;
    for (auto [x, y] : c.changed) after[y * screen_width + x] = 14;
    PictureLayout layout;
    layout.factor = c.factor, layout.width = screen_width * c.factor, layout.height = screen_height * c.factor;
    std::vector<CellRectangle> parts =
        changed_rectangles(before.data(), after.data(), screen_width, screen_height, layout, c.font_width, c.font_height);
    EXPECT_EQ(parts.size(), c.rectangles);
    // Every enlarged pixel of a changed screen pixel lies in a rectangle.
    for (auto [x, y] : c.changed)
      for (int dy = 0; dy < c.factor; ++dy)
        for (int dx = 0; dx < c.factor; ++dx) {
          // One screen pixel becomes a square of factor by factor terminal pixels, and these may
          // fall into more than one cell. Pixel (3,6) at twice the size covers x 6 to 7 and y 12
          // to 13; in cells of 6 x 13 that is column 1 in both row 0 and row 1, so the rectangle
          // has to be two rows high.
          int px = x * c.factor + dx, py = y * c.factor + dy;
          bool inside = std::any_of(parts.begin(), parts.end(), [&](const CellRectangle& r) {
            return px >= r.column * c.font_width && px < (r.column + r.columns) * c.font_width &&
                   py >= r.row * c.font_height && py < (r.row + r.rows) * c.font_height;
          });
          EXPECT_TRUE(inside) << "terminal pixel (" << px << "," << py << ")";
        }
    // A rectangle holds no more cells than its changed pixels' bounding cells.
    for (const CellRectangle& r : parts) {
      int cells_with_change = 0;
      for (int row = r.row; row < r.row + r.rows; ++row) {
        // A changed pixel's rows and a cell row overlap when each starts before the other ends;
        // touching at an edge does not count. Columns are left out on purpose of the check: a wide
        // rectangle from x 10 to x 600 in cells of 8 holds columns 1 to 75, most of them
        // unchanged.
        bool any = false;
        for (auto [x, y] : c.changed)
          any = any || (y * c.factor < (row + 1) * c.font_height && (y + 1) * c.factor > row * c.font_height);
        cells_with_change += any;
      }
      EXPECT_EQ(cells_with_change, r.rows) << "a cell row without a change";
    }
    // Two equal screens must give no rectangle, since even one would send picture data for
    // nothing.
    EXPECT_TRUE(changed_rectangles(before.data(), before.data(), screen_width, screen_height, layout, c.font_width,
                                   c.font_height)
                    .empty());
  }
}

TEST(PictureParts, OnlyTheCellRowsShowingTheChangedRowsAreLookedAtAndOnlyThoseRowsInThem) {
  struct Case {
    const char* name;
    // Both ends of the range belong to it, so {6, 6} is a single row. A first row beyond the last,
    // as in {screen_height, -1}, is the empty range, and a last row past the screen is allowed.
    RowRange rows;                              // the screen rows said to have changed
    std::vector<std::pair<int, int>> changed;  // screen pixels that differ
    int factor, font_width, font_height;
    std::vector<CellRectangle> expected;
  };
  // An expected rectangle reads column, row, columns, rows. In the first case pixel (10,6) at
  // twice the size covers x 20 to 21 and y 12 to 13, which in cells of 6 x 13 is column 3 in rows
  // 0 and 1: {3, 0, 1, 2}. In the band case 600 / 8 is column 75 and 110 / 16 is row 6.
  const Case cases[] = {
      {"a row shown across two cell rows takes both", {6, 6}, {{10, 6}}, 2, 6, 13, {{3, 0, 1, 2}}},
      {"a pixel of the next row, in the same cell row, is not looked at", {6, 6}, {{10, 7}}, 2, 6, 13, {}},
      {"nor one far below", {6, 6}, {{10, 40}}, 2, 6, 13, {}},
      {"just above and below a band, nothing; inside, its cell", {100, 120}, {{5, 99}, {600, 110}, {5, 121}}, 1, 8,
       16, {{75, 6, 1, 1}}},
      {"a band past the screen's last row", {470, 600}, {{639, 479}}, 1, 8, 16, {{79, 29, 1, 1}}},
      {"no rows", {screen_height, -1}, {{10, 10}}, 1, 8, 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> before(screen_width * screen_height, 1), after = before;
    for (auto [x, y] : c.changed) after[y * screen_width + x] = 14;
    PictureLayout layout;
    layout.factor = c.factor, layout.width = screen_width * c.factor, layout.height = screen_height * c.factor;
    // The range is taken at its word: a pixel that differs outside it yields no rectangle, even in
    // a cell row that is looked at. A caller that leaves a changed row out of the range would
    // therefore leave the old picture standing there.
    const std::vector<CellRectangle> parts = changed_rectangles(before.data(), after.data(), screen_width,
                                                                screen_height, layout, c.font_width, c.font_height,
                                                                c.rows);
    // The loop below indexes both lists by the same number, so a different count has to stop the
    // test first.
    ASSERT_EQ(parts.size(), c.expected.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].column, c.expected[i].column);
      EXPECT_EQ(parts[i].row, c.expected[i].row);
      EXPECT_EQ(parts[i].columns, c.expected[i].columns);
      EXPECT_EQ(parts[i].rows, c.expected[i].rows);
    }
  }
}

// ---- A terminal that decodes what it is sent -----------------------------------------------------------------

// The colour number nearest to an RGB colour, or -1 when none is within 3 of each component (a sixel colour,
// given in percent, comes back up to 2 off).
int nearest_colour(int r, int g, int b) {
  // The first colour number within the tolerance is returned, without looking for a closer one, so
  // the result is clear as long as no two palette colours lie that near to each other. The -1 for
  // no match never equals a screen's colour, and so shows up as a difference.
  for (int c = 0; c < 16; ++c) {
    uint8_t pr, pg, pb;
    palette_rgb(c, pr, pg, pb);
    if (std::abs(pr - r) <= 3 && std::abs(pg - g) <= 3 && std::abs(pb - b) <= 3) return c;
  }
  return -1;
}

// Characters add six bits each to the group, and a byte is taken from it as soon as eight are
// waiting. For QQ== the two Qs are 16 each, making 1040 in 12 bits; shifted right by the 4 left
// over that is 65, the letter A. Those 4 bits are then dropped.
std::vector<uint8_t> from_base64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (v < 0) continue;  // '=' padding
    group = (group << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Bytes already taken out are still in the group above these eight bits; the cast cuts them
      // off.
      out.push_back(static_cast<uint8_t>(group >> bits));
    }
  }
  return out;
}

// Splits a command's key list, so that a=T,f=100 becomes a to T and f to 100. An item without an
// equals sign is dropped, and a key given twice keeps its last value.
std::map<std::string, std::string> kitty_keys(const std::string& keys) {
  std::map<std::string, std::string> out;
  std::stringstream in(keys);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t eq = item.find('=');
    if (eq != std::string::npos) out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

// A terminal of colour numbers, `columns` x `rows` cells of `font_width` x `font_height` pixels, that reads cursor
// positions, sixel images and the kitty commands the pictures use; a problem found in the stream goes to `error`.
struct DecodingTerminal {
  int columns, rows, font_width, font_height;
  std::vector<int> pixels;  // -1 where nothing was drawn
  // The cursor is counted in cells from 0, unlike the positions in the stream, and marks the top
  // left corner of the next image.
  int cursor_row = 0, cursor_column = 0;
  // Once this is set, read takes no further sequence, in this call or in later ones, so a test can
  // look at it after feeding a whole update.
  std::string error;
  // The kitty images and where they were placed (in pixels), drawn over the cells when looked at.
  struct Image {
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<int> colours;
  };
  // Ordered by image id; an image stays until a delete command clears the map, so later edits of
  // its frame find it here.
  std::map<int, Image> images;

  DecodingTerminal(int c, int r, int fw, int fh)
      : columns(c), rows(r), font_width(fw), font_height(fh), pixels(static_cast<size_t>(c * fw) * r * fh, -1) {}

  void paint(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= columns * font_width || y >= rows * font_height) {
      error = "a pixel outside the terminal";
      return;
    }
    pixels[static_cast<size_t>(y) * columns * font_width + x] = colour;
  }

  // A data character stands for a column of six pixels, its code minus 63 giving the bits with the
  // lowest bit on top: @ is 1, the top pixel alone, and ~ is 63, all six. A band is one such strip
  // of six rows. Clear bits paint nothing, so what an earlier image drew there stays visible.
  void sixel(const std::string& body) {
    // body: the parameters up to q, then the sixel data.
    size_t q = body.find('q');
    if (body.substr(0, q) != "0;1;0") error = "a sixel image that does not keep what is under its clear bits";
    // Maps the stream's own register numbers to the screen's colour numbers, as the two need not
    // agree. Selecting a register that was not defined in this image gives -1, which is later
    // reported as a wrong colour.
    std::map<int, int> registers;
    int colour = 0, x = 0, band = 0;
    int left = cursor_column * font_width, top = cursor_row * font_height;
    size_t i = q + 1;
    // Reads digits from the current place and stops at the first other character, which the caller
    // has to step over. Without a digit it returns 0 and does not move.
    auto number = [&]() {
      int v = 0;
      while (i < body.size() && body[i] >= '0' && body[i] <= '9') v = v * 10 + (body[i++] - '0');
      return v;
    };
    while (i < body.size()) {
      char c = body[i];
      if (c == '"') {
        ++i;
        // The four numbers of the raster attributes are read just to get past them; the picture's
        // size is judged by the pixels painted.
        for (int k = 0; k < 4; ++k) {
          number();
          if (i < body.size() && body[i] == ';') ++i;
        }
      } else if (c == '#') {
        ++i;
        int n = number();
        // A register number followed by a semicolon defines its colour, and one standing alone
        // selects it for the data that follows. A definition does not change the current colour
        // here.
        if (i < body.size() && body[i] == ';') {
          ++i;
          int kind = number();
          int p[3];
          for (int& v : p) {
            ++i;
            v = number();
          }
          if (kind != 2) error = "a colour not in RGB";
          // Percent is turned back into 0 to 255 with rounding: a component of 170 is sent as 67
          // percent and comes back as (67 * 255 + 50) / 100 = 171, which the colour search's
          // tolerance absorbs.
          registers[n] = nearest_colour((p[0] * 255 + 50) / 100, (p[1] * 255 + 50) / 100, (p[2] * 255 + 50) / 100);
        } else {
          colour = registers.count(n) ? registers[n] : -1;
        }
      } else if (c == '!') {
        ++i;
        int count = number();
        // The character after the count is painted that many times side by side, so !12~ fills a
        // block 12 pixels wide and 6 high.
        int bits = body[i++] - 63;
        for (int k = 0; k < count; ++k, ++x)
          for (int b = 0; b < 6; ++b)
            if (bits & (1 << b)) paint(left + x, top + band * 6 + b, colour);
      } else if (c == '$') {
        // Back to the left edge of the same band, so that the next colour can fill in pixels the
        // previous one left clear.
        x = 0, ++i;
      } else if (c == '-') {
        // Down to the next band, six pixel rows lower, and back to the left edge.
        x = 0, ++band, ++i;
      } else if (c >= 63 && c <= 126) {
        for (int b = 0; b < 6; ++b)
          if ((c - 63) & (1 << b)) paint(left + x, top + band * 6 + b, colour);
        ++x, ++i;
      } else {
        ++i;
      }
    }
  }

  // A long command arrives in chunks. The keys that describe it are taken from the first chunk and
  // the payloads are joined until the last one; an empty string here means that no command is
  // under way.
  std::string kitty_keys_on_first = "";
  std::string kitty_payload;

  void kitty(const std::string& command) {
    size_t semicolon = command.find(';');
    std::string keys = command.substr(0, semicolon);
    std::string payload = semicolon == std::string::npos ? "" : command.substr(semicolon + 1);
    if (payload.size() > 4096) error = "a kitty chunk of more than 4096 characters";
    std::map<std::string, std::string> k = kitty_keys(keys);
    if (kitty_keys_on_first.empty()) kitty_keys_on_first = keys;
    kitty_payload += payload;
    // An m of 1 announces another chunk, so nothing is decoded yet. A command without the key is
    // complete, because looking up a missing key in the map gives an empty string.
    if (k["m"] == "1") return;
    std::map<std::string, std::string> first = kitty_keys(kitty_keys_on_first);
    std::vector<uint8_t> packed = from_base64(kitty_payload);
    // Cleared before the command is carried out, so that the early returns below cannot leave old
    // keys or data to mix with the next command.
    kitty_keys_on_first.clear(), kitty_payload.clear();
    // Handled before the size and id are read: a delete command need not carry them, and std::stoi
    // throws on the empty string of a missing key. Whatever image the command names, the whole map
    // is cleared.
    if (first["a"] == "d") {
      images.clear();
      return;
    }
    if (first["q"] != "2") error = "a kitty command that the terminal would answer";
    if (first["f"] != "100") error = "a kitty payload that is not a PNG";
    int width = std::stoi(first["s"]), height = std::stoi(first["v"]);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // The size in the PNG's header has to match the one in the command before any pixel is read,
    // since the buffer was sized from the command and finishing the read fills it according to the
    // PNG.
    if (!png_image_begin_read_from_memory(&png, packed.data(), packed.size()) ||
        static_cast<int>(png.width) != width || static_cast<int>(png.height) != height) {
      error = "a kitty PNG that cannot be read or is not of its size";
      return;
    }
    // The format is set between the two calls, because beginning the read fills in the structure
    // with the file's own format. RGB gives the three bytes per pixel that the buffer was made
    // for.
    png.format = PNG_FORMAT_RGB;
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
      error = "a kitty PNG that cannot be read";
      return;
    }
    std::vector<int> colours(static_cast<size_t>(width) * height);
    for (size_t p = 0; p < colours.size(); ++p) colours[p] = nearest_colour(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
    int id = std::stoi(first["i"]);
    if (first["a"] == "T") {
      // The action T both transmits the image and places it at the cursor. With C set to 1 the
      // cursor stays where it was, so the placement cannot scroll the terminal.
      if (first["C"] != "1") error = "a kitty placement that moves the cursor";
      images[id] = {width, height, cursor_column * font_width, cursor_row * font_height, colours};
    } else if (first["a"] == "f" && first["r"] == "1") {
      // An edit of frame 1 changes the image already shown. For an unknown id the map creates an
      // empty image of size 0 x 0, and the bounds check below then reports the edit.
      Image& image = images[id];
      // The edit's place is counted in pixels from the image's own corner, and the cursor plays no
      // part in it.
      int x0 = std::stoi(first["x"]), y0 = std::stoi(first["y"]);
      if (x0 + width > image.width || y0 + height > image.height) {
        error = "a kitty frame edit beyond its image";
        return;
      }
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          image.colours[static_cast<size_t>(y0 + y) * image.width + x0 + x] = colours[static_cast<size_t>(y) * width + x];
    } else {
      error = "a kitty command the pictures do not use: " + kitty_keys_on_first;
    }
  }

  // Takes the stream apart into cursor positions, sixel strings and kitty commands, passing the
  // body of each to its decoder without the opening and the terminator. Plain text is an error, as
  // it would be printed into the cells around or under the picture.
  void read(const std::string& stream) {
    size_t i = 0;
    while (i < stream.size() && error.empty()) {
      if (stream.compare(i, 2, "\x1b[") == 0) {
        size_t end = stream.find('H', i);
        int r = 0, c = 0;
        if (end == std::string::npos || std::sscanf(stream.c_str() + i, "\x1b[%d;%dH", &r, &c) != 2) {
          error = "an escape sequence other than a cursor position";
          return;
        }
        // Positions in the stream count from 1, row first: 2;4 becomes row 1 and column 3 here.
        cursor_row = r - 1, cursor_column = c - 1;
        i = end + 1;
      } else if (stream.compare(i, 2, "\x1bP") == 0 || stream.compare(i, 2, "\x1b_") == 0) {
        // Both kinds of string end with escape and backslash, and the search starts at the
        // string's own opening, so it finds the nearest end.
        size_t end = stream.find("\x1b\\", i);
        if (end == std::string::npos) {
          error = "a string without its terminator";
          return;
        }
        if (stream[i + 1] == 'P') sixel(stream.substr(i + 2, end - i - 2));
        else if (stream[i + 2] == 'G') kitty(stream.substr(i + 3, end - i - 3));
        i = end + 2;
      } else {
        error = "text among the pictures";
        return;
      }
    }
  }

  // What the terminal shows at a pixel: a kitty image over the drawn pixels.
  int shown(int x, int y) const {
    // Images are tried in the order of their ids and the first one covering the pixel wins. A
    // pixel that no image covers shows what sixel data drew there, or -1.
    for (const auto& [id, image] : images)
      if (x >= image.left && y >= image.top && x < image.left + image.width && y < image.top + image.height)
        return image.colours[static_cast<size_t>(y - image.top) * image.width + (x - image.left)];
    return pixels[static_cast<size_t>(y) * columns * font_width + x];
  }
};

// "" when the terminal shows the screen enlarged by the layout's factor at its place; else the first pixel that
// differs.
std::string first_shown_difference(const DecodingTerminal& terminal, const std::vector<uint8_t>& screen, int width,
                                   int height, const PictureLayout& layout) {
  int left = layout.left_column * terminal.font_width, top = layout.top_row * terminal.font_height;
  for (int y = 0; y < height * layout.factor; ++y)
    for (int x = 0; x < width * layout.factor; ++x) {
      // Dividing by the factor maps a block of picture pixels to one screen pixel: at twice the
      // size, picture pixels 0 and 1 both show screen pixel 0.
      int expected = screen[static_cast<size_t>(y / layout.factor) * width + x / layout.factor];
      int shown = terminal.shown(left + x, top + y);
      if (shown != expected)
        return "picture pixel (" + std::to_string(x) + "," + std::to_string(y) + "): expected colour " +
               std::to_string(expected) + ", shown " + std::to_string(shown);
    }
  return "";
}

// The terminals the walks are shown in: a protocol, a size in cells and a font, and the factor the picture takes.
struct PictureTerminal {
  const char* name;
  PictureProtocol protocol;
  int columns, rows, font_width, font_height;
  int factor;
};
// The factor follows from the size above the last row. The kitty terminal has 150 * 9 = 1350 by 55
// * 18 = 990 pixels, room for 1280 x 960 but not for three times the screen; the second has 800 x
// 624, enough for 640 x 480 just once.
constexpr PictureTerminal picture_terminals[] = {
    {"sixel, twice in cells of 6 x 13", PictureProtocol::sixel, 220, 78, 6, 13, 2},
    {"sixel, once in cells of 8 x 16", PictureProtocol::sixel, 100, 40, 8, 16, 1},
    {"kitty, twice in cells of 9 x 18", PictureProtocol::kitty, 150, 56, 9, 18, 2},
};

TerminalAbilities abilities_of(const PictureTerminal& t) {
  TerminalAbilities abilities;
  abilities.protocol = t.protocol;
  abilities.font_width = t.font_width, abilities.font_height = t.font_height;
  return abilities;
}

// A stop of the walk: the headless picture's name, and the keys to it in xdotool's names.
struct Stop {
  // The picture's name is the file name of the headless shot without its extension, and the keys
  // are those pressed since the stop before, so the stops make sense only in their order.
  const char* picture;
  const char* keys;
  bool step;  // one step within a puzzle
};

// This table and the script below describe the same walk and must be changed together: a key added
// to one of them alone makes the later stops compare different screens. The stops marked as steps
// are also held to a limit on the bytes they send.
const Stop walk[] = {
    {"title", "", false},
    {"masthead", "x", false},
    {"index", "x", false},
    {"editorial", "a", false},
    {"crossnumber", "plus", false},
    {"crossnumber_typed", "Right 5", true},
    {"crossnumber_solution", "slash", false},
    {"crossnumber_left", "space q", false},
    {"crossword", "plus", false},
    {"crossword_moved", "Down", true},
    {"crossword_solution", "slash", false},
    {"crossword_left", "0", false},
};

// The same keys in the headless runner's notation, with a shot taken at each stop. The closing Esc
// has no stop in the table; the xterm test presses it separately after its last comparison.
const char* const walk_script =
    "{shot title} x {shot masthead} x {shot index} a {shot editorial} + {shot crossnumber} {Right} 5 "
    "{shot crossnumber_typed} / {shot crossnumber_solution} {Space} q {shot crossnumber_left} + {shot crossword} "
    "{Down} {shot crossword_moved} / {shot crossword_solution} 0 {shot crossword_left} {Esc}";

std::vector<uint8_t> colour_numbers(const ColourPicture& picture) {
  std::vector<uint8_t> out(picture.colours.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(picture.colours[i] & 15);
  return out;
}

// The headless walk is run once for the whole suite and its pictures are shared by the tests. When
// it cannot be run, the reason is kept and each test skips itself with it.
class TerminalPicturesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::access(headless_program.c_str(), X_OK) != 0) {
      skip_reason = "torval-quine-headless is not built";
      return;
    }
    // The process id in the name keeps test runs going on at the same time apart, and a directory
    // left by an earlier process with the same id is emptied first.
    shared_dir = fs::temp_directory_path() / ("tq-pictures-" + std::to_string(::getpid()));
    fs::remove_all(shared_dir);
    fs::create_directories(shared_dir / "shots");
    if (run_headless(walk_script, shared_dir) != 0) skip_reason = "the headless runner failed";
  }
  static void TearDownTestSuite() {
    if (!shared_dir.empty()) fs::remove_all(shared_dir);
  }
  void SetUp() override {
    // Google Test does not skip the tests by itself when the suite's setup merely notes a reason,
    // so the skip is repeated before each test.
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
  }
  static ColourPicture shot(const std::string& name) { return read_png(shared_dir / "shots" / (name + ".png")); }

  static inline std::string skip_reason;
  static inline fs::path shared_dir;
};

TEST_F(TerminalPicturesTest, EveryUpdateOfTheWalkLeavesTheTerminalShowingTheScreenAndAStepCostsAFewKilobytes) {
  for (const PictureTerminal& t : picture_terminals) {
    SCOPED_TRACE(t.name);
    const TerminalAbilities abilities = abilities_of(t);
    std::unique_ptr<TerminalPictures> pictures = TerminalPictures::make(abilities);
    ASSERT_NE(pictures, nullptr);
    PictureLayout layout = picture_layout(t.columns, t.rows, abilities, screen_width, screen_height);
    ASSERT_EQ(layout.factor, t.factor);
    // One decoder lives through the whole walk and keeps what it was shown. An update that leaves
    // out a changed part therefore shows the previous stop's pixels there, and the comparison
    // finds them.
    DecodingTerminal terminal(t.columns, t.rows, t.font_width, t.font_height);
    bool first = true;
    for (const Stop& stop : walk) {
      SCOPED_TRACE(stop.picture);
      std::vector<uint8_t> screen = colour_numbers(shot(stop.picture));
      ASSERT_EQ(screen.size(), static_cast<size_t>(screen_width) * screen_height);
      // The last argument is true for the first update alone. The decoder is blank then, so
      // anything less than the whole picture would leave pixels at -1.
      std::string sent = pictures->update(screen.data(), screen_width, screen_height, t.columns, t.rows, first);
      first = false;
      terminal.read(sent);
      ASSERT_EQ(terminal.error, "");
      EXPECT_EQ(first_shown_difference(terminal, screen, screen_width, screen_height, layout), "");
      if (stop.step) {
        // This limit keeps a step from sending the whole picture again: a moved cursor or one
        // typed digit changes a few cells of a screen of 307,200 pixels.
        EXPECT_LT(sent.size(), 4096u);
      }
    }
    // The same screen again sends nothing.
    std::vector<uint8_t> last = colour_numbers(shot(walk[std::size(walk) - 1].picture));
    EXPECT_EQ(pictures->update(last.data(), screen_width, screen_height, t.columns, t.rows, false), "");

    // The text screen's 640 x 400 picture takes its own place: sent whole.
    DisplayState text;
    // A text mode screen is 400 rows high instead of 480, so its layout differs from the one used
    // so far and the parts already shown cannot be reused.
    set_screen_mode(text, text_mode);
    print_text(text, "The exit page's first line");
    int width = 0, height = 0;
    std::vector<uint8_t> page = screen_colour_numbers(text, width, height);
    ASSERT_EQ(height, 400);
    std::string sent = pictures->update(page.data(), width, height, t.columns, t.rows, false);
    PictureLayout page_layout = picture_layout(t.columns, t.rows, abilities, width, height);
    // A blank decoder is used here, so an update that relied on pixels sent earlier would leave
    // gaps of -1.
    DecodingTerminal cleared(t.columns, t.rows, t.font_width, t.font_height);
    cleared.read(sent);
    ASSERT_EQ(cleared.error, "");
    EXPECT_EQ(first_shown_difference(cleared, page, width, height, page_layout), "");
  }
}

// A file that does not exist reads as an empty string, which is what the waiting loops and status
// checks below see until the program has written it.
std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Here the update is also given the rows that the display reports as changed, and it looks at no
// others. A row drawn but not reported would stay old in the decoder, so the comparison tests the
// display's report as well as the pictures.
TEST(TerminalPicturesRows, AtEveryWaitOfTheGoldenWalkTheChangedRowsPartsLeaveTheTerminalShowingTheScreen) {
  for (const PictureTerminal& t : picture_terminals) {
    SCOPED_TRACE(t.name);
    const TerminalAbilities abilities = abilities_of(t);
    std::unique_ptr<TerminalPictures> pictures = TerminalPictures::make(abilities);
    ASSERT_NE(pictures, nullptr);
    DecodingTerminal terminal(t.columns, t.rows, t.font_width, t.font_height);
    std::vector<uint8_t> text_screen;
    bool first = true;
    int waits = 0;
    // Keeps the first fault and where it happened. A fatal check inside the callback would leave
    // just the callback and not the walk, and the waits after a fault would repeat the same
    // difference, so they are skipped.
    std::string fault;
    auto show = [&](const DisplayState& d, const std::string& where) {
      if (!fault.empty()) return;
      int width = 0, height = 0;
      const uint8_t* colours = shown_colour_numbers(d, text_screen, width, height);
      terminal.read(pictures->update(colours, width, height, t.columns, t.rows, first, changed_rows(d)));
      first = false;
      ++waits;
      const std::vector<uint8_t> screen(colours, colours + static_cast<size_t>(width) * height);
      // The decoder's own error goes first, because it stops reading there and the pixels after it
      // would differ merely as a result.
      const std::string difference = terminal.error.empty()
          ? first_shown_difference(terminal, screen, width, height,
                                   picture_layout(t.columns, t.rows, abilities, width, height))
          : terminal.error;
      if (!difference.empty()) fault = where + ": " + difference;
    };
    EXPECT_EQ(show_golden_walk(show), RunEnding::exit_page);
    EXPECT_EQ(fault, "");
    // Guards against a walk that calls back rarely or not at all, which would otherwise pass
    // without having compared much.
    EXPECT_GT(waits, 10);
  }
}

// "" when the window's pixels at the layout's place show the screen enlarged by its factor, each pixel a colour
// of the palette (within the rounding of a sixel colour's percent); else the first pixel that differs.
std::string first_window_difference(const Screenshot& shot, const std::vector<uint8_t>& screen,
                                    const PictureLayout& layout, int font_width, int font_height) {
  // A failed screenshot is reported as a difference, so the caller's loop simply tries again.
  if (shot.rgb.empty()) return "no screenshot";
  int left = layout.left_column * font_width, top = layout.top_row * font_height;
  // Checked before the pixels are indexed, as the place comes from the layout and not from the
  // screenshot's real size.
  if (left + layout.width > shot.width || top + layout.height > shot.height) return "the window is too small";
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x) {
      const uint8_t* p = &shot.rgb[(static_cast<size_t>(top + y) * shot.width + left + x) * 3];
      int shown = nearest_colour(p[0], p[1], p[2]);
      // The row length is the graphics screen's fixed width, so unlike the decoder's comparison
      // this one suits graphics screens only.
      int expected = screen[static_cast<size_t>(y / layout.factor) * screen_width + x / layout.factor];
      if (shown != expected)
        return "picture pixel (" + std::to_string(x) + "," + std::to_string(y) + "): expected colour " +
               std::to_string(expected) + ", the window shows " + std::to_string(p[0]) + "," + std::to_string(p[1]) +
               "," + std::to_string(p[2]);
    }
  return "";
}

// xterm's path, with a virtual display of `size` started for it; "" with the reason in `problem` where xterm is not
// installed or the display does not start.
std::string xterm_on_a_desktop(VirtualDisplay& x, const char* size, std::string& problem) {
  // The shell prints the program's path, or nothing when it is not found. The newline at the end
  // has to go because the path is used as the program to start.
  std::string xterm = command_output("command -v xterm");
  while (!xterm.empty() && xterm.back() == '\n') xterm.pop_back();
  if (xterm.empty()) {
    problem = "xterm is not installed";
    return "";
  }
  problem = start_desktop(x, size);
  return problem.empty() ? xterm : "";
}

TEST_F(TerminalPicturesTest, InXtermsVt340EveryStopShowsTheHeadlessPictureEnlargedByTheChosenFactor) {
  VirtualDisplay x;
  std::string problem;
  const std::string xterm = xterm_on_a_desktop(x, "1600x1200", problem);
  if (xterm.empty()) GTEST_SKIP() << problem;
  // A shared pointer runs its deleter even when it holds null, so this ends the display on every
  // way out, including a failed fatal check. It is made before the one that ends xterm and is
  // therefore destroyed after it, so xterm goes while its display still runs.
  std::shared_ptr<void> display_ending(nullptr, [&](void*) { stop_virtual_display(x); });
  // 1320 x 1014 pixels in cells of 6 x 13: room for twice the screen, where xterm draws images that large.
  struct Case {
    const char* name;
    const char* largest_image;  // xterm's resource; "" its own, 1000 x 1000
    int largest;
    int factor;
  };
  // The window has room for 1280 x 960 in both cases. What differs is the largest image: 1280
  // exceeds 1000, so the second case falls back to the screen's own size.
  const Case cases[] = {
      {"xterm drawing images up to 2000 x 2000: twice", "2000x2000", 2000, 2},
      {"xterm's own largest image: once", "", 1000, 1},
  };
  constexpr int columns = 220, rows = 78;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = shared_dir / ("xterm-" + std::to_string(c.factor));
    fs::create_directories(dir);
    std::string d = dir.string();
    std::vector<std::string> argv = {xterm, "-ti", "vt340", "-fn", "6x13", "-geometry",
                                     std::to_string(columns) + "x" + std::to_string(rows) + "+0+0",
                                     "-xrm", "XTerm*internalBorder: 0", "-xrm", "XTerm*numColorRegisters: 256"};
    if (*c.largest_image != '\0') {
      argv.push_back("-xrm");
      argv.push_back(std::string("XTerm*maxGraphicSize: ") + c.largest_image);
    }
    // The exit status is written to a temporary name and then renamed, so the status file is
    // complete as soon as it exists. The sleep keeps xterm's window open after the program has
    // ended, until the signal below stops it.
    argv.insert(argv.end(), {"-e", "sh", "-c",
                             "'" + window_program + "' --terminal 2> '" + d + "/err'; echo $? > '" + d +
                                 "/status.tmp'; mv '" + d + "/status.tmp' '" + d + "/status'; exec sleep 600"});
    pid_t pid = start(argv, {"DISPLAY=" + x.name, "LC_ALL=C.UTF-8"}, dir / "xterm.out", dir / "xterm.err");
    ASSERT_GT(pid, 0);
    // However the case ends, xterm goes.
    std::shared_ptr<void> ending(nullptr, [&](void*) {
      ::kill(pid, SIGTERM);
      finish(pid, 10);
    });
    std::string window = wait_for_window(x.name, pid);
    ASSERT_NE(window, "") << "xterm did not open its window: " << file_text(dir / "xterm.err");
    Screenshot first = screenshot(x.name, window);
    // The cell size is worked out from the window, so the window must hold whole cells and nothing
    // else. That is why the inner border is set to 0 above: 1320 / 220 = 6 and 1014 / 78 = 13.
    ASSERT_EQ(first.width % columns, 0);
    ASSERT_EQ(first.height % rows, 0);
    TerminalAbilities terminal;
    terminal.font_width = first.width / columns, terminal.font_height = first.height / rows;
    // The layout is computed here from the window's measured cells and the case's bound. If the
    // program under test read other values from xterm's answers, its picture would be elsewhere or
    // of another size, and the comparison would fail.
    terminal.largest_width = terminal.largest_height = c.largest;
    PictureLayout layout = picture_layout(columns, rows, terminal, screen_width, screen_height);
    ASSERT_EQ(layout.factor, c.factor);
    for (const Stop& stop : walk) {
      SCOPED_TRACE(stop.picture);
      // The title page is there without a key, so its stop sends none. Two names in one entry, as
      // in space q, are two key presses 40 milliseconds apart.
      if (*stop.keys != '\0') x_command(x.name, std::string("xdotool key --delay 40 ") + stop.keys);
      std::vector<uint8_t> screen = colour_numbers(shot(stop.picture));
      std::string difference;
      auto deadline = Clock::now() + std::chrono::seconds(20);
      // The program handles the keys and xterm draws in their own time, so the window is looked at
      // again until it matches or 20 seconds have passed. The body runs before the clock is
      // checked, so there is at least one comparison.
      do {
        difference = first_window_difference(screenshot(x.name, window), screen, layout, terminal.font_width,
                                             terminal.font_height);
        if (difference.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } while (Clock::now() < deadline);
      // Fatal, because the next stop's keys assume that this stop was reached.
      ASSERT_EQ(difference, "") << file_text(dir / "err");
    }
    x_command(x.name, "xdotool key Escape");
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (!fs::exists(dir / "status") && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The shell's echo adds the newline. If the program is still running at the deadline, the file
    // is missing, reads as empty and fails here.
    EXPECT_EQ(file_text(dir / "status"), "0\n") << file_text(dir / "err");
  }
}

// With --resume the program keeps its keys in a file, and that file is the witness here: if a part
// of xterm's answers were taken for typing, it would pass the title page or appear among the kept
// keys.
TEST_F(TerminalPicturesTest, InXtermAsItComesTheAnswersToTheQuestionsAreNoKeysOfTheKeptRun) {
  VirtualDisplay x;
  std::string problem;
  const std::string xterm = xterm_on_a_desktop(x, "1024x768", problem);
  if (xterm.empty()) GTEST_SKIP() << problem;
  std::shared_ptr<void> display_ending(nullptr, [&](void*) { stop_virtual_display(x); });
  fs::path dir = shared_dir / "xterm-as-it-comes";
  fs::create_directories(dir);
  const std::string d = dir.string(), save = d + "/run.keys";
  // Its own emulation and TERM, no sixel: it answers the geometry question with a failure and its attributes.
  std::vector<std::string> argv = {xterm, "-geometry", "100x40+0+0", "-e", "sh", "-c",
                                   "'" + window_program + "' --terminal --resume '" + save + "' 2> '" + d +
                                       "/err'; echo $? > '" + d + "/status.tmp'; mv '" + d + "/status.tmp' '" + d +
                                       "/status'; exec sleep 600"};
  pid_t pid = start(argv, {"DISPLAY=" + x.name, "LC_ALL=C.UTF-8"}, dir / "xterm.out", dir / "xterm.err");
  ASSERT_GT(pid, 0);
  std::shared_ptr<void> ending(nullptr, [&](void*) {
    ::kill(pid, SIGTERM);
    finish(pid, 10);
  });
  ASSERT_NE(wait_for_window(x.name, pid), "") << "xterm did not open its window: " << file_text(dir / "xterm.err");
  // Three seconds on the title page: the magazine took no key, so the kept run holds none.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // Checked before any key is sent, so whatever is found here can have come only from the terminal
  // itself.
  EXPECT_EQ(key_tokens(file_text(save)), "") << file_text(save);
  // The reader's key passes the title page and is kept once the masthead waits.
  x_command(x.name, "xdotool key x");
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (key_tokens(file_text(save)).empty() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The tokens are each followed by a space, so this asks for one x and nothing before or after
  // it.
  EXPECT_EQ(key_tokens(file_text(save)), "x ") << file_text(save);
  x_command(x.name, "xdotool key Escape");
  deadline = Clock::now() + std::chrono::seconds(15);
  while (!fs::exists(dir / "status") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(file_text(dir / "status"), "0\n") << file_text(dir / "err");
}

}  // namespace
