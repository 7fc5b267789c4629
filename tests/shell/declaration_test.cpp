// What the pages declare at their waits, held to the picture at every wait of the golden walk: the puzzles'
// cursor is where the picture shows its underline, the arrow keys each square declares take the cursor where the
// walk's arrow keys took it, every square's area holds its square, and every clue number lies in its square and
// its glyphs there read as its digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crossword/crossword_board.h"
#include "display/keys.h"
#include "display/page_layout.h"
#include "display/screen_reading.h"
#include "shell/magazine.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"

namespace {

bool inside(const ScreenArea& inner, const ScreenArea& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom && inner.left <= inner.right && inner.top <= inner.bottom;
}

bool overlap(const ScreenArea& a, const ScreenArea& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

std::string area_text(const ScreenArea& a) {
  return "(" + std::to_string(a.left) + "," + std::to_string(a.top) + ")-(" + std::to_string(a.right) + "," +
         std::to_string(a.bottom) + ")";
}

uint8_t pixel_at(const DisplayState& d, int x, int y) { return d.pixels[static_cast<size_t>(y) * screen_width + x]; }

// The underlines the picture shows, found from the pixels alone: a row of 9 pixels of one colour other than black
// from a glyph's cell's left edge, in the top 6 pixel rows of the cell below, with neither pixel beyond its ends
// nor the rows above and below it all of that colour.
std::vector<ScreenArea> underlines_shown(const DisplayState& d) {
  std::vector<ScreenArea> found;
  if (d.mode != graphics_mode) return found;
  for (int row = 1; row < graphics_text_rows; ++row)
    for (int column = 1; column < text_columns; ++column) {
      if (read_cell(d, row, column).character < 0) continue;
      const int x0 = text_column_left(column), x1 = x0 + underline_length;
      auto run = [&](int y, uint8_t colour) {
        for (int x = x0; x <= x1; ++x)
          if (pixel_at(d, x, y) != colour) return false;
        return true;
      };
      for (int y = text_row_top(row + 1); y < text_row_top(row + 1) + 6; ++y) {
        const uint8_t colour = pixel_at(d, x0, y);
        if (colour == 0 || !run(y, colour) || run(y - 1, colour) || run(y + 1, colour)) continue;
        if ((x0 > 0 && pixel_at(d, x0 - 1, y) == colour) || pixel_at(d, x1 + 1, y) == colour) continue;
        found.push_back(underline_mark(x0, y));
      }
    }
  return found;
}

bool puzzle_screen(const KeyOffer* offer) { return offer != nullptr && !offer->squares.empty(); }

// The puzzles' screens, their solutions' among them, where an underline shows only as a declared cursor.
bool puzzles_screen(const KeyOffer* offer) {
  if (offer == nullptr) return false;
  return offer->screen_name.rfind("crossword", 0) == 0 || offer->screen_name.rfind("crossnumber", 0) == 0;
}

void check_cursor(const DisplayState& d) {
  const std::vector<ScreenArea> shown = underlines_shown(d);
  const DeclaredCursor* cursor = declared_cursor(d);
  if (cursor == nullptr) {
    EXPECT_TRUE(shown.empty()) << "an underline at " << area_text(shown[0]) << " with no cursor declared";
    return;
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(area_text(cursor->mark_area), area_text(shown[0]));
  // The cursor's square is among the squares, where the wait offers them (the solutions' waits offer none).
  const KeyOffer& offer = *d.key_offer;
  bool found = offer.squares.empty();
  for (const DeclaredSquare& s : offer.squares)
    if (s.grid_row == cursor->grid_row && s.grid_column == cursor->grid_column) {
      found = true;
      EXPECT_EQ(s.kind, SquareKind::open);
      EXPECT_EQ(area_text(s.area), area_text(cursor->square_area));
    }
  EXPECT_TRUE(found) << "the cursor's square is not among the squares";
  // The underline lies under the square's middle cell, inside the square.
  EXPECT_TRUE(inside(cursor->mark_area, cursor->square_area)) << area_text(cursor->square_area);
}

// Each square's area holds its square: the middle cell reads as a letter cell for an open one (blank, a letter,
// a digit or the crossnumber's shade), as its digit for a given one, and lies in a blocked region's colour for a
// blocked one; no two squares share a pixel, and every arrow leads to an open square.
void check_squares(const DisplayState& d) {
  const std::span<const DeclaredSquare> squares = d.key_offer->squares;
  for (size_t i = 0; i < squares.size(); ++i) {
    const DeclaredSquare& s = squares[i];
    SCOPED_TRACE("square " + std::to_string(s.grid_row) + "," + std::to_string(s.grid_column));
    EXPECT_TRUE(inside(s.area, content_area)) << area_text(s.area);
    const int x = (s.area.left + s.area.right) / 2, y = (s.area.top + s.area.bottom) / 2;
    const int c = read_cell(d, y / cell_height + 1, x / cell_width + 1).character;
    if (s.kind == SquareKind::blocked) {
      EXPECT_EQ(pixel_at(d, x, y), 2);
    } else if (s.kind == SquareKind::given) {
      EXPECT_TRUE(c >= '1' && c <= '9') << c;
    } else {
      EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9') || c == 0xb0) << c;
    }
    for (int to : {s.up, s.down, s.left, s.right}) {
      if (s.kind != SquareKind::open) {
        EXPECT_EQ(to, no_square);
        continue;
      }
      ASSERT_TRUE(to >= 0 && to < static_cast<int>(squares.size()));
      EXPECT_EQ(squares[static_cast<size_t>(to)].kind, SquareKind::open);
    }
    for (size_t j = i + 1; j < squares.size(); ++j) EXPECT_FALSE(overlap(s.area, squares[j].area));
  }
}

// Each small text lies in its square, and the pixels of its area are those its digits' glyphs draw there alone.
void check_small_texts(const DisplayState& d) {
  for (const SmallText& t : d.key_offer->small_texts) {
    SCOPED_TRACE(std::string(t.text));
    const DeclaredSquare* square = nullptr;
    for (const DeclaredSquare& s : d.key_offer->squares)
      if (s.grid_row == t.grid_row && s.grid_column == t.grid_column) square = &s;
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(inside(t.area, square->area)) << area_text(t.area) << " in " << area_text(square->area);
    DisplayHandle alone = make_display();
    set_error_skipping(*alone, true);
    set_screen_mode(*alone, graphics_mode);
    plot_point(*alone, at(t.area.left, t.area.bottom), 0);
    std::string macro = "c15";
    for (char digit : t.text) macro += digit_glyphs[static_cast<size_t>(digit - '0')].macro;
    draw_macro(*alone, macro);
    int drawn = 0;
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x) {
        const bool lit = pixel_at(*alone, x, y) == 15;
        const bool in_area = x >= t.area.left && x <= t.area.right && y >= t.area.top && y <= t.area.bottom;
        drawn += lit;
        if (lit) {
          EXPECT_TRUE(in_area) << "a glyph pixel at " << x << "," << y << " outside the area";
        }
        if (in_area) {
          EXPECT_EQ(pixel_at(d, x, y) == 15, lit) << "at " << x << "," << y;
        }
      }
    EXPECT_GT(drawn, 0);
  }
}

// The arrow key pressed alone in a group, or "".
std::string arrow_of(const std::vector<KeyEvent>& group) {
  if (group.size() != 1 || group[0].kind != KeyKind::extended) return "";
  for (std::string_view key : {key_up, key_down, key_left, key_right})
    if (group[0].code == static_cast<unsigned char>(key[1])) return std::string(key);
  return "";
}

int declared_move(const DeclaredSquare& s, const std::string& arrow) {
  if (arrow == key_up) return s.up;
  if (arrow == key_down) return s.down;
  if (arrow == key_left) return s.left;
  return s.right;
}

}  // namespace

TEST(Declarations, AtEveryWaitOfTheGoldenWalkTheyMatchThePicture) {
  const std::vector<std::vector<KeyEvent>> groups = golden_walk_groups();
  ASSERT_FALSE(groups.empty());
  // The cursor's square at the wait before, and the arrow pressed since, to follow the declared moves.
  int last_square = no_square;
  const KeyOffer* last_offer = nullptr;
  int cursors = 0, arrows = 0, puzzle_waits = 0;
  ScriptedHost host(in_turn_showing(groups, [&](HostWait& wait, size_t pressed) {
    const DisplayState& d = wait.display();
    SCOPED_TRACE("at the wait after " + std::to_string(pressed) + " key groups");
    if (puzzles_screen(d.key_offer)) check_cursor(d);
    if (puzzle_screen(d.key_offer)) {
      ++puzzle_waits;
      check_squares(d);
      check_small_texts(d);
    }
    const DeclaredCursor* cursor = declared_cursor(d);
    int square = no_square;
    if (cursor != nullptr) {
      ++cursors;
      for (size_t i = 0; i < d.key_offer->squares.size(); ++i)
        if (d.key_offer->squares[i].grid_row == cursor->grid_row &&
            d.key_offer->squares[i].grid_column == cursor->grid_column)
          square = static_cast<int>(i);
    }
    const std::string arrow = pressed > 0 ? arrow_of(groups[pressed - 1]) : "";
    if (square != no_square && last_square != no_square && d.key_offer == last_offer && !arrow.empty()) {
      ++arrows;
      EXPECT_EQ(declared_move(d.key_offer->squares[static_cast<size_t>(last_square)], arrow), square);
    }
    last_square = square;
    last_offer = d.key_offer;
    wait.screen_shown();
  }));
  MagazineRun run = run_magazine(host, {});
  EXPECT_EQ(run.ending, RunEnding::exit_page);
  // The walk goes through both puzzles and moves their cursors.
  EXPECT_GT(puzzle_waits, 10);
  EXPECT_GT(cursors, 10);
  EXPECT_GE(arrows, 4);
}

// The crossword declares its 46 clue numbers, each once.
TEST(Declarations, TheCrosswordDeclaresEachClueNumberOnce) {
  std::vector<int> seen(47, 0);
  for (const SmallText& t : clue_number_texts()) ++seen[static_cast<size_t>(std::stoi(std::string(t.text)))];
  for (int n = 1; n <= 46; ++n) EXPECT_EQ(seen[static_cast<size_t>(n)], 1) << n;
}
