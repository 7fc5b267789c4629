// The right half of the crossword page: the side panel, and the solution view
// that covers it until the reader presses a key.
#include "crossword/crossword_panel.h"

#include "display/font.h"
#include "display/keys.h"

namespace {

constexpr OfferedKey solution_keys[] = {{key_enter}};

// The board stays beside the solution, its clue numbers with it; its squares take no tap while any key ends the
// view.
const KeyOffer& solution_offer() {
  static const KeyOffer offer = {"crossword-solution", solution_keys, false, {}, clue_number_texts()};
  return offer;
}

}  // namespace

const std::array<PlacedText, 7> panel_instructions = {{
    {5, 45, "Move Cursor Using ArrowKeys ←↑↓→"_cp437},
    {6, 45, "    Type/Re-type Any Character      "},
    {7, 45, "    Spacebar To Erase Character     "},
    {8, 45, "        + Or - For Clues            "},
    {9, 45, "  ] or } To Toggle Across/Down      "},
    {10, 45, "     / or ? To See Solution         "},
    {11, 45, "        0 (Zero) To Quit            "},
}};

const std::array<PlacedText, 6> panel_appeal = {{
    {18, 58, " SUPPORT "},
    {19, 49, " The Canadian TORVAL-QUINE "},
    {20, 53, " A Small Donation "},
    {21, 52, " Ensures Our Growth "},
    {22, 55, " Our Address "},
    {23, 49, " Is At The End When You Exit "},
}};

// The board's grid with every answer letter in place, then the tail: "Press Any Key" reads down column 79.
const std::array<std::string_view, board_row_count> solution_rows = {
    "┌─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┐  "_cp437,  // row 5
    "│B│U│S│ │A│C│N│E│ │D│Y│E│ │A│G│O│  "_cp437,  // row 6
    "├─┼─┼─┤ ├─┼─┼─┼─┼─┼─┼─┼─┤ ├─┼─┼─┤ "_cp437,  // row 7
    "│A│S│H│ │D│U│O│ │M│E│O│W│ │N│O│W│ P "_cp437,  // row 8
    "├─┼─┼─┼─┼─┼─┼─┘ └─┼─┼─┼─┼─┼─┼─┼─┤ r"_cp437,  // row 9
    "│D│E│R│I│D│E│     │S│W│E│E│T│E│N│ e"_cp437,  // row 10
    "├─┼─┼─┼─┼─┼─┼─┬─┬─┼─┼─┼─┼─┼─┼─┼─┤ s"_cp437,  // row 11
    "│ │S│I│N│ │D│E│R│A│I│L│ │H│I│S│ │ s"_cp437,  // row 12
    "│ └─┼─┼─┘ └─┼─┼─┼─┼─┼─┘ └─┼─┼─┘ │  "_cp437,  // row 13
    "│   │N│     │N│O│D│S│     │D│   │ A"_cp437,  // row 14
    "│ ┌─┼─┼─┐ ┌─┼─┼─┼─┼─┼─┐ ┌─┼─┼─┐ │ n"_cp437,  // row 15
    "│ │S│K│I│ │S│I│E│S│T│A│ │H│O│P│ │ y"_cp437,  // row 16
    "├─┼─┼─┼─┼─┼─┼─┼─┴─┴─┼─┼─┼─┼─┼─┼─┤  "_cp437,  // row 17
    "│B│A│I│T│I│N│G│     │G│U│I│T│A│R│ K"_cp437,  // row 18
    "├─┼─┼─┼─┼─┼─┼─┼─┐ ┌─┼─┼─┼─┼─┼─┼─┤ e"_cp437,  // row 19
    "│U│R│N│ │T│A│M│E│ │B│E│G│ │E│R│A│ y"_cp437,  // row 20
    "├─┼─┼─┤ ├─┼─┼─┼─┼─┼─┼─┼─┤ ├─┼─┼─┤  "_cp437,  // row 21
    "│G│I│G│ │S│P│A│ │M│E│S│H│ │S│K│Y│  "_cp437,  // row 22
    "└─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┘  "_cp437,  // row 23
};

// The board's fill points moved into the solution's copy of the grid, 36 columns right. The fifth is moved ten
// pixels less, as it is given: it still lies inside its region, so the fill is the same.
constexpr int solution_shift = 288, fifth_point_shift = 278;
const std::array<FillPoint, 12> solution_regions = [] {
  std::array<FillPoint, 12> points = blocked_regions;
  for (size_t i = 0; i < points.size(); ++i) points[i].x += i == 4 ? fifth_point_shift : solution_shift;
  return points;
}();

namespace {

// Rows 17-25, columns 45-79.
constexpr std::string_view appeal_shading = "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓"_cp437;
constexpr std::string_view panel_blank = "                                   ";  // 35 columns
constexpr int shading_colour = 2, appeal_colour = 14;

// The solution view: its letters and lines, and the red fill of its blocked regions up to them.
constexpr int solution_colour = 14, solution_blocked_colour = 12;

}  // namespace

void draw_side_panel(DisplayState& d) {
  for (const PlacedText& line : panel_instructions) print_at(d, line);

  set_text_colour(d, clue_box_colour);
  move_text_cursor(d, 13, clue_box_column);
  print_text(d, clue_box_across_caption);
  move_text_cursor(d, 14, clue_box_column);
  print_text(d, clue_box_middle);
  move_text_cursor(d, 15, clue_box_column);
  print_text(d, clue_box_bottom);

  set_text_colour(d, shading_colour);
  for (int row = 17; row <= 25; ++row) {
    move_text_cursor(d, row, panel_column);
    print_text(d, appeal_shading);
  }

  set_text_colour(d, appeal_colour);
  for (const PlacedText& line : panel_appeal) print_at(d, line);
}

void show_solution(DisplayState& d, ClueState& clues, const DeclaredCursor& cursor) {
  set_text_colour(d, solution_colour);
  for (int k = 0; k < board_row_count; ++k) {
    move_text_cursor(d, board_first_row + k, panel_column);
    print_line(d, solution_rows[k]);
  }
  for (int row = 24; row <= 25; ++row) {
    move_text_cursor(d, row, panel_column);
    print_text(d, panel_blank);
  }
  for (FillPoint p : solution_regions) flood_fill(d, at(p.x, p.y), solution_blocked_colour, solution_colour);

  // The key that ends the wait stays queued: the key loop acts on it next (Enter does nothing there).
  // The cursor's underline stays on the board beside the solution.
  offer_keys(d, solution_offer());
  declare_cursor(d, cursor);
  wait_for_key(d);

  for (int row = 5; row <= 25; ++row) {
    move_text_cursor(d, row, panel_column);
    print_text(d, panel_blank);
  }
  draw_side_panel(d);
  show_direction(d, clues);
}
