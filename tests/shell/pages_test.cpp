// The shell's own pages: the masthead, the index page and the exit page, and
// a walk through the whole magazine that looks at them as the reader does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/font.h"
#include "shell/exit_page.h"
#include "shell/index_page.h"
#include "shell/magazine.h"
#include "shell/masthead.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"
#include "support/scripted_run.h"
#include "support/test_support.h"

namespace {

constexpr int black = 0, green = 2, red = 4, yellow = 14, white = 15;

int pixel(const DisplayState& d, int x, int y) { return d.pixels[y * screen_width + x]; }

// A text cell's pixels all of one colour.
bool cell_is_all(const DisplayState& d, int row, int column, int colour) {
  int x = (column - 1) * cell_width, y = (row - 1) * cell_height;
  return count_colour(d, x, y, x + cell_width - 1, y + cell_height - 1, colour) == cell_width * cell_height;
}

// A footer number field as the reader sees it: "_" for a cell left white by the bar, else the character shown.
std::string footer_field(const DisplayState& d, int column) {
  std::string shown;
  for (int c = column; c < column + 2; ++c) shown += cell_is_all(d, 28, c, white) ? "_" : text_at(d, 28, c, 1);
  return shown;
}

const char* const banner_text = " The Canadian TORVAL-QUINE    February 6, 1995      VOL 1 - 7 ";

DisplayState masthead_display() {
  DisplayState d = graphics_display();
  draw_masthead(d);
  return d;
}

}  // namespace

// ---- Masthead ----

TEST(Masthead, FloodFillsStopAtTheRedLines) {
  DisplayState d = masthead_display();
  for (int y = 0; y <= 54; ++y) {
    SCOPED_TRACE(testing::Message() << "row " << y);
    EXPECT_EQ(count_colour(d, 0, y, 30, y, red), 31);
    EXPECT_EQ(count_colour(d, 90, y, 120, y, red), 31);
    // The centre band: white, and red only where the leaf stands (x 43 to 79 at most).
    EXPECT_EQ(count_colour(d, 31, y, 42, y, white) + count_colour(d, 80, y, 89, y, white), 22);
  }
  EXPECT_EQ(count_colour(d, 0, 55, 120, 55, white), 121);  // the white line along the box's bottom row
  EXPECT_EQ(pixel(d, 60, 3), red);                          // the leaf's tip, world (320,16) on the box
  EXPECT_EQ(count_colour(d, 31, 0, 89, 2, red), 0);
  EXPECT_EQ(d.error_count, 0u);
}

TEST(Masthead, BannerCellsAreBlackWithGreenTextAcrossTheWhiteBand) {
  DisplayState d = masthead_display();
  EXPECT_EQ(text_at(d, 2, 18, 62), banner_text);
  for (int column = 18; column <= 79; ++column) {
    SCOPED_TRACE(testing::Message() << "column " << column);
    int x = (column - 1) * cell_width;
    EXPECT_EQ(count_colour(d, x, 16, x + 7, 31, black) + count_colour(d, x, 16, x + 7, 31, green), 128);
    if (banner_text[column - 18] != ' ') { EXPECT_EQ(text_colour_at(d, 2, column), green); }
  }
  EXPECT_TRUE(cell_is_all(d, 2, 80, white));
  for (int column = 17; column <= 80; ++column) {
    SCOPED_TRACE(testing::Message() << "column " << column);
    EXPECT_TRUE(cell_is_all(d, 1, column, white));
    EXPECT_TRUE(cell_is_all(d, 3, column, white));
    if (column == 17) { EXPECT_TRUE(cell_is_all(d, 2, column, white)); }
  }
  EXPECT_EQ(count_colour(d, 121, 48, 639, 55, white), 519 * 8);
}

TEST(Masthead, NothingBelowTheHeaderBandButTheFooterBar) {
  DisplayState d = masthead_display();
  EXPECT_EQ(count_colour(d, 0, 56, 639, 424, black), 640 * 369);
  EXPECT_EQ(text_at(d, 28, 2, 10), " SECTION: ");
  EXPECT_EQ(text_at(d, 28, 69, 7), " PAGE: ");
  EXPECT_TRUE(cell_is_all(d, 28, 12, white));  // no numbers yet
  EXPECT_TRUE(cell_is_all(d, 28, 77, white));
  // As the footer bar leaves it: the content area as viewport, text colour 14, no world window, a fresh macro
  // state (the leaf's scale 9 does not outlast the masthead).
  EXPECT_TRUE(d.viewport_set);
  EXPECT_EQ(d.viewport_left, 0);
  EXPECT_EQ(d.viewport_top, 56);
  EXPECT_EQ(d.viewport_right, 639);
  EXPECT_EQ(d.viewport_bottom, 424);
  EXPECT_EQ(d.text_colour, yellow);
  EXPECT_FALSE(d.world_set);
  EXPECT_EQ(d.macro.macro_scale, 0);
}

// ---- Index page ----

namespace {

struct IndexRun {
  DisplayState display = section_display();
  Magazine magazine{display, {}, {}, "\x1b"};
  bool ended = false;
};

// Shows the index page under a key script, starting from the given numbers.
void show_index(IndexRun& r, const std::string& script, int16_t page = 0, int16_t section = 0) {
  r.magazine.navigation.page_number = page;
  r.magazine.navigation.section_number = section;
  r.ended = run_with_keys(r.display, script, [&] { show_index_page(r.magazine); });
}

}  // namespace

TEST(IndexPage, TextsStandInTheirRowsColumnsAndColours) {
  IndexRun r;
  DisplayState& d = r.display;
  // The whole screen in one colour, so that what the page clears and what it leaves show.
  reset_viewport(d);
  fill_box(d, at(0, 0), at(639, 479), 5);
  set_viewport(d, 0, 56, 639, 424);
  show_index(r, "a");
  const struct {
    int row, column;
    const char* text;
    int colour;
  } texts[] = {
      {7, 1, "╔═══════════════════════════════╗", 14},
      {8, 1, "║            T H I S            ║", 14},
      {9, 1, "║              I S              ║", 14},
      {10, 1, "║ T H E  L A S T  E D I T I O N ║", 14},
      {11, 1, "║       B E G I N N I N G       ║", 14},
      {12, 1, "║     N E X T   M O N D A Y     ║", 14},
      {13, 1, "║        D O W N L O A D        ║", 14},
      {14, 1, "║           PUZNO1.ZIP          ║", 14},
      {15, 1, "║  Contains The Crossword and   ║", 14},
      {16, 1, "║    The Crossnumber Puzzle     ║", 14},
      {17, 1, "╚═══════════════════════════════╝", 14},
      {6, 40, " I N D E X ", 13},
      {7, 40, " Please Choose a            ", 6},
      {8, 40, " Highlighted Section-Letter ", 6},
      {10, 40, " A ", 6},
      {10, 43, "- Editorial                        ", 15},
      {11, 40, " B ", 6},
      {11, 43, "- Crossnumber Puzzle (Velmorine)   ", 15},
      {12, 40, " C ", 6},
      {12, 43, "- Velmorine Crossword Puzzle       ", 15},
      {16, 40, " Your Choice: ", 15},
  };
  for (const auto& t : texts) {
    std::string text = cp437(t.text);
    SCOPED_TRACE(testing::Message() << "row " << t.row << ", column " << t.column << ": " << t.text);
    EXPECT_EQ(text_at(d, t.row, t.column, static_cast<int>(text.size())), text);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != ' ') { EXPECT_EQ(text_colour_at(d, t.row, t.column + static_cast<int>(i)), t.colour) << i; }
  }
  // The content area was cleared first; the header and footer rows were left alone.
  EXPECT_EQ(count_colour(d, 0, 56, 639, 424, 5), 0);
  EXPECT_EQ(count_colour(d, 0, 0, 639, 55, 5), 640 * 56);
  EXPECT_EQ(count_colour(d, 0, 425, 639, 479, 5), 640 * 55);
  EXPECT_EQ(d.error_count, 0u);
}

TEST(IndexPage, TheAcceptedKeySetsTheNumbers) {
  struct Case {
    const char* script;
    int16_t section, page, quit;
  } cases[] = {
      {"a", 1, 1, 0}, {"A", 1, 1, 0}, {"b", 2, 2, 0}, {"B", 2, 2, 0}, {"c", 3, 3, 0}, {"C", 3, 3, 0},
      {"d", 2, 3, 0},  // nothing chosen: the numbers keep their values
      {"E", 2, 3, 0}, {"{Esc}", 2, 0, 1},
      {"7 {Up} {F1} {Enter} {Space} . ? z b", 2, 2, 0},  // ignored keys, then a choice
      {"{KP5} {Right} {F10} + 0 {Esc}", 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    IndexRun r;
    show_index(r, c.script, 3, 2);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.magazine.navigation.section_number, c.section);
    EXPECT_EQ(r.magazine.navigation.page_number, c.page);
    EXPECT_EQ(r.magazine.navigation.quit_requested, c.quit);
  }
}

TEST(IndexPage, RejectedKeysLeaveThePageAsDrawnAndTheWaitGoingOn) {
  IndexRun drawn;
  show_index(drawn, "");
  EXPECT_FALSE(drawn.ended);
  IndexRun r;
  show_index(r, "1 9 {Up} {Down} {F1} {F10} {Enter} {Space} {Backspace} {Tab} / ? - + {Home}");
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(first_difference(drawn.display.pixels, r.display.pixels), "");
  EXPECT_EQ(r.magazine.navigation.page_number, 0);
  EXPECT_EQ(r.magazine.navigation.quit_requested, 0);
}

// ---- Exit page ----

namespace {

constexpr int pattern_attribute = 4 * 16 + 2, frame_attribute = 4 * 16 + 7;
constexpr int publisher_attribute = 1 * 16 + 12, announcement_attribute = 1 * 16 + 15;

const char* const publisher_lines[] = {
    "     The Canadian  TORVAL-QUINE   ", "       Published Every Monday     ",
    "                by                ", "         Zeve Publishing          ",
    " 41 Quarrow St, Barrie ON L4N 9Z8 ", " Tel (705) 555-0147 Fax 555-0148  ",
};
const char* const announcement_lines[] = {
    " Beginning Next Monday, Our Name Will Change To: ", "               VELMORINE Crossword               ",
    "      You'll Find It Listed As: PUZNO1.ZIP       ", "            Your Comments Are Welcome            ",
    "      Internet Mail: zevepub@tamarvik.on.ca      ", " Your Small Donation Will Be Gratefully Accepted ",
};

// The exit page's cells, built from its table of regions.
std::array<TextCell, text_columns * text_mode_rows> expected_exit_cells() {
  std::array<TextCell, text_columns * text_mode_rows> cells{};
  auto put = [&](int row, int column, int character, int attribute) {
    cells[(row - 1) * text_columns + (column - 1)] = {static_cast<uint8_t>(character), static_cast<uint8_t>(attribute)};
  };
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= 80; ++column) put(row, column, 178, pattern_attribute);
  for (int row = 5; row <= 14; ++row) {
    bool edge = row == 5 || row == 14;
    put(row, 20, ' ', frame_attribute);
    put(row, 21, row == 5 ? 201 : row == 14 ? 200 : 186, frame_attribute);
    for (int column = 22; column <= 59; ++column) put(row, column, edge ? 205 : ' ', frame_attribute);
    put(row, 60, row == 5 ? 187 : row == 14 ? 188 : 186, frame_attribute);
    put(row, 61, ' ', frame_attribute);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::string(publisher_lines[i]).size(), 34u);
    EXPECT_EQ(std::string(announcement_lines[i]).size(), 49u);
    for (int c = 0; c < 34; ++c) put(7 + i, 24 + c, publisher_lines[i][c], publisher_attribute);
    for (int c = 0; c < 49; ++c) put(16 + i, 16 + c, announcement_lines[i][c], announcement_attribute);
  }
  return cells;
}

// Describes the first cell that differs, or "" when all are equal.
std::string first_cell_difference(const std::array<TextCell, text_columns * text_mode_rows>& expected,
                                  const std::array<TextCell, text_columns * text_mode_rows>& actual) {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].character != actual[i].character || expected[i].attribute != actual[i].attribute) {
      std::ostringstream out;
      out << "first difference at row " << i / text_columns + 1 << ", column " << i % text_columns + 1
          << ": expected character " << int(expected[i].character) << " attribute " << int(expected[i].attribute)
          << ", got character " << int(actual[i].character) << " attribute " << int(actual[i].attribute);
      return out.str();
    }
  }
  return "";
}

}  // namespace

TEST(ExitPage, CellsAndAttributesFollowItsRegions) {
  DisplayState d = graphics_display();
  show_exit_page(d);
  EXPECT_EQ(d.mode, text_mode);
  EXPECT_EQ(first_cell_difference(expected_exit_cells(), d.cells), "");
  EXPECT_EQ(d.text_row, 24);
  EXPECT_EQ(d.text_column, 1);
  EXPECT_EQ(d.text_colour, 15);
  EXPECT_EQ(d.text_background, 9);
  EXPECT_EQ(d.error_count, 0u);
}

// ---- The whole magazine ----

namespace {

// What the screen showed each time the program asked for a key: moment i is the screen before the i-th key of
// the script was pressed.
struct Moment {
  int mode;
  int shift_state;
  std::string section_field, page_field;
  bool index_shown;
  std::vector<uint8_t> pixels;
};

struct Walk {
  MagazineRun outcome;  // with the display as the run left it
  std::vector<Moment> moments;
};

Walk walk(const std::string& script, int shift_state) {
  Walk w;
  ScriptedHost host(in_turn(script_groups(script), [&w](const DisplayState& d, KeyWait, size_t) {
    bool graphics = d.mode == graphics_mode;
    w.moments.push_back({d.mode, d.shift_state, graphics ? footer_field(d, 12) : "",
                         graphics ? footer_field(d, 76) : "", graphics && text_at(d, 6, 40, 11) == " I N D E X ",
                         d.pixels});
  }));
  w.outcome = run_magazine(host, {(shift_state & num_lock_bit) != 0, (shift_state & caps_lock_bit) != 0});
  return w;
}

std::array<TextCell, text_columns * text_mode_rows> exit_page_cells() {
  DisplayState d = graphics_display();
  show_exit_page(d);
  return d.cells;
}

}  // namespace

TEST(MagazineWalk, EscAtTheMastheadGoesStraightToTheExitPage) {
  for (int start : {0, num_lock_bit, caps_lock_bit | num_lock_bit}) {
    SCOPED_TRACE(testing::Message() << "shift state " << start);
    Walk w = walk("x {Esc}", start);
    ASSERT_EQ(w.outcome.ending, RunEnding::exit_page);
    ASSERT_EQ(w.moments.size(), 2u);
    // Moment 0: the title page; moment 1: the masthead with its prompt.
    DisplayState title;
    title.pixels = w.moments[0].pixels;
    title.mode = graphics_mode;
    EXPECT_EQ(text_at(title, 30, 50, 28), " Press Any Key To Read .... ");
    DisplayState masthead;
    masthead.pixels = w.moments[1].pixels;
    masthead.mode = graphics_mode;
    EXPECT_EQ(text_at(masthead, 2, 18, 62), banner_text);
    EXPECT_EQ(text_at(masthead, 10, 20, 33), "Press Any Key To Go To Index-page");
    for (const Moment& m : w.moments) EXPECT_EQ(m.shift_state, start);
    EXPECT_EQ(w.outcome.display->shift_state, start);
    EXPECT_EQ(first_cell_difference(exit_page_cells(), w.outcome.display->cells), "");
  }
}

TEST(MagazineWalk, ThroughTheIndexPageAndItsChoices) {
  // Each step: a key, and what the next moment shows. A null field is not looked at: right after a puzzle is
  // chosen the screen is the puzzle's (or, while it is still a stub, the repainted bar's).
  enum Shown { index, not_index, unchanged, any };
  struct Step {
    const char* key;
    const char* section_field;
    const char* page_field;
    Shown shown;
  } steps[] = {
      {"x", "__", "__", not_index},   // title page: any key
      {"x", "__", "__", index},       // masthead: any key but Esc
      {"d", " 0", " 0", not_index},   // the first choice selects nothing
      {"+", " 1", " 1", not_index},   // page 3 (set by the dispatcher) wraps to 1
      {"?", " 1", " 1", index},
      {"e", " 1", " 1", not_index},   // nothing chosen: the editorial again
      {"/", " 1", " 1", index},
      {"a", " 1", " 1", not_index},
      {"?", " 1", " 1", index},
      {"A", " 1", " 1", not_index},
      {"?", " 1", " 1", index},
      {"b", nullptr, nullptr, any},
      {"q", "__", "__", not_index},   // the crossnumber left: the bar is repainted without numbers
      {"-", " 1", " 1", not_index},   // from page 2
      {"?", " 1", " 1", index},
      {"B", nullptr, nullptr, any},
      {"q", "__", "__", not_index},
      {"-", " 1", " 1", not_index},
      {"?", " 1", " 1", index},
      {"c", nullptr, nullptr, any},
      {"0", "__", "__", not_index},   // the crossword left
      {"+", " 1", " 1", not_index},   // from page 3
      {"?", " 1", " 1", index},
      {"C", nullptr, nullptr, any},
      {"0", "__", "__", not_index},
      {"+", " 1", " 1", not_index},
      {"?", " 1", " 1", index},
      // On the index page, digits, arrows and function keys are rejected.
      {"7", " 1", " 1", unchanged},
      {"{Up}", " 1", " 1", unchanged},
      {"{F1}", " 1", " 1", unchanged},
      {"{Right}", " 1", " 1", unchanged},
      {"a", " 1", " 1", not_index},
      // In the navigation loop they change nothing.
      {"5", " 1", " 1", unchanged},
      {"{Down}", " 1", " 1", unchanged},
      {"{F10}", " 1", " 1", unchanged},
      {"?", " 1", " 1", index},
      {"{Esc}", nullptr, nullptr, any},  // the exit page
  };
  std::string script;
  for (const Step& s : steps) script += std::string(s.key) + " ";
  Walk w = walk(script, num_lock_bit);
  ASSERT_EQ(w.outcome.ending, RunEnding::exit_page);
  ASSERT_EQ(w.moments.size(), std::size(steps));
  for (size_t i = 0; i + 1 < std::size(steps); ++i) {
    const Step& s = steps[i];
    const Moment& after = w.moments[i + 1];
    SCOPED_TRACE(testing::Message() << "after key " << i << " \"" << s.key << "\"");
    ASSERT_EQ(after.mode, graphics_mode);
    if (s.section_field) { EXPECT_EQ(after.section_field, s.section_field); }
    if (s.page_field) { EXPECT_EQ(after.page_field, s.page_field); }
    if (s.shown == index) { EXPECT_TRUE(after.index_shown); }
    if (s.shown == not_index) { EXPECT_FALSE(after.index_shown); }
    if (s.shown == unchanged) { EXPECT_EQ(first_difference(w.moments[i].pixels, after.pixels), ""); }
  }
  // After the first choice of nothing, the content area stayed empty.
  EXPECT_EQ(std::count(w.moments[3].pixels.begin() + 56 * screen_width, w.moments[3].pixels.begin() + 425 * screen_width,
                       uint8_t{0}),
            640 * 369);
  EXPECT_EQ(w.outcome.display->shift_state, num_lock_bit);
  EXPECT_EQ(first_cell_difference(exit_page_cells(), w.outcome.display->cells), "");
  EXPECT_EQ(w.outcome.display->text_row, 24);
  EXPECT_EQ(w.outcome.display->text_column, 1);
}

TEST(MagazineWalk, TheExitPageLooksTheSameWhicheverWayTheReaderLeft) {
  const auto expected = exit_page_cells();
  struct Case {
    const char* how;
    const char* script;
  } cases[] = {
      {"at the masthead wait", "x {Esc}"},
      {"on the first index page", "x x {Esc}"},
      {"in the navigation loop", "x x a {Esc}"},
      {"on a later index page", "x x a ? {Esc}"},
      {"after a puzzle", "x x b q {Esc}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Walk w = walk(c.script, num_lock_bit);
    ASSERT_EQ(w.outcome.ending, RunEnding::exit_page);
    EXPECT_EQ(w.outcome.display->mode, text_mode);
    EXPECT_EQ(first_cell_difference(expected, w.outcome.display->cells), "");
    EXPECT_EQ(w.outcome.display->text_row, 24);
    EXPECT_EQ(w.outcome.display->text_column, 1);
    EXPECT_EQ(w.outcome.display->shift_state, num_lock_bit);
  }
}
