// The crossword board, drawn afresh on every visit: the grid text, the green
// blocked regions, the clue numbers, the lettering under the grid and the key
// summary on the footer's second row.
#include "crossword/crossword_board.h"

#include "crossword/crossword_clues.h"
#include "display/font.h"
#include "display/page_layout.h"

const std::array<const char*, grid_rows> grid_squares = {
    "...#....#...#...",  // grid row 1
    "...#...#....#...",  // grid row 2
    "......###.......",  // grid row 3
    "#...#......#...#",  // grid row 4
    "##.###....###.##",  // grid row 5
    "#...#......#...#",  // grid row 6
    ".......###......",  // grid row 7
    "...#....#...#...",  // grid row 8
    "...#...#....#...",  // grid row 9
};

bool is_blocked(Square s) { return grid_squares[s.row - 1][s.column - 1] == '#'; }

// A space, the margin title's letter, six spaces and the 33 grid characters of columns 9-41; the lines between
// blocked squares of one region are left out.
const std::array<std::string_view, board_row_count> board_rows = {
    " V      ┌─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┐"_cp437,  // row 5
    " E      │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │"_cp437,  // row 6
    " L      ├─┼─┼─┤ ├─┼─┼─┼─┼─┼─┼─┼─┤ ├─┼─┼─┤"_cp437,  // row 7
    " M      │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │"_cp437,  // row 8
    " O      ├─┼─┼─┼─┼─┼─┼─┘ └─┼─┼─┼─┼─┼─┼─┼─┤"_cp437,  // row 9
    " R      │ │ │ │ │ │ │     │ │ │ │ │ │ │ │"_cp437,  // row 10
    " I      ├─┼─┼─┼─┼─┼─┼─┬─┬─┼─┼─┼─┼─┼─┼─┼─┤"_cp437,  // row 11
    " N      │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │"_cp437,  // row 12
    " E      │ └─┼─┼─┘ └─┼─┼─┼─┼─┼─┘ └─┼─┼─┘ │"_cp437,  // row 13
    "        │   │ │     │ │ │ │ │     │ │   │"_cp437,  // row 14
    " C      │ ┌─┼─┼─┐ ┌─┼─┼─┼─┼─┼─┐ ┌─┼─┼─┐ │"_cp437,  // row 15
    " R      │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │"_cp437,  // row 16
    " O      ├─┼─┼─┼─┼─┼─┼─┼─┴─┴─┼─┼─┼─┼─┼─┼─┤"_cp437,  // row 17
    " S      │ │ │ │ │ │ │ │     │ │ │ │ │ │ │"_cp437,  // row 18
    " S      ├─┼─┼─┼─┼─┼─┼─┼─┐ ┌─┼─┼─┼─┼─┼─┼─┤"_cp437,  // row 19
    " W      │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │"_cp437,  // row 20
    " O      ├─┼─┼─┤ ├─┼─┼─┼─┼─┼─┼─┼─┤ ├─┼─┼─┤"_cp437,  // row 21
    " R      │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │"_cp437,  // row 22
    " D      └─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┘"_cp437,  // row 23
};

// Fill points of the enclosed blocked areas, filled green up to the yellow lines.
const std::array<FillPoint, 12> blocked_regions = {{
    {124, 40}, {200, 40}, {270, 40}, {186, 72}, {80, 136}, {144, 136},
    {256, 136}, {320, 136}, {208, 232}, {128, 264}, {192, 296}, {270, 264},
}};

// Seven pixels high, drawn from the lower-left pixel and ending on the baseline ready for the next glyph.
const std::array<DigitGlyph, 10> digit_glyphs = {{
    {"bu1u4e1r1f1d4g1l1h1bd1br5", 5},              // 0
    {"bu5e1d6nl1r1br2", 4},                        // 1
    {"bu1e3u1h1l1g1d1bd3d1r3br2", 5},              // 2
    {"bu5e1r1f1d1g1nl1f1d1g1l1h1bd1br5", 5},       // 3
    {"bu3nr4e3d6nl1r1br2", 6},                     // 4
    {"bu6nr3d2r2f1d2g1l1nh1br4", 5},               // 5
    {"bu2e1r1f1d1g1l1h1u1u3e1r1bd6br3", 5},        // 6
    {"bu6r3d1g3d2br5", 5},                         // 7
    {"br1r1e1u1h1nl1e1u1h1l1g1d1f1g1d1f1br4", 5},  // 8
    {"bu1f1r1e1u4h1l1g1d1f1r1e1bd4br2", 5},        // 9
}};

const std::array<ClueNumberPosition, 46> clue_number_positions = {{
    {1, 72, 23},   {2, 88, 23},   {3, 105, 23},  {4, 136, 23},  {5, 152, 23},  {6, 167, 23},
    {7, 215, 23},  {8, 230, 23},  {9, 246, 23},  {10, 278, 23}, {11, 295, 23}, {12, 310, 23},
    {13, 71, 55},  {14, 134, 55}, {15, 199, 55}, {16, 278, 55},
    {17, 71, 87},  {18, 118, 87}, {19, 215, 87}, {20, 263, 87},
    {21, 87, 119}, {22, 150, 119}, {23, 166, 119}, {24, 182, 119}, {25, 198, 119}, {26, 262, 119},
    {27, 167, 151},
    {28, 87, 183}, {29, 119, 183}, {30, 151, 183}, {31, 229, 183}, {32, 262, 183}, {33, 294, 183},
    {34, 71, 215}, {35, 134, 215}, {36, 229, 215}, {37, 246, 215}, {38, 310, 215},
    {39, 71, 247}, {40, 133, 247}, {41, 214, 247}, {42, 278, 247},
    {43, 71, 279}, {44, 134, 279}, {45, 198, 279}, {46, 279, 279},
}};

ScreenArea square_area(Square s) {
  return grid_square_area(letter_row(s) - 1, letter_column(s) - 1, letter_row(s) + 1, letter_column(s) + 1);
}

namespace {

// The glyph macros of a number's digits, side by side.
std::string glyphs(const char* number) {
  std::string macro;
  for (const char* digit = number; *digit != '\0'; ++digit) macro += digit_glyphs[*digit - '0'].macro;
  return macro;
}

}  // namespace

// Each row's numbers in white, joined by blank moves to the next number's x.
const std::array<ClueNumberRow, grid_rows>& clue_number_rows() {
  static const std::array<ClueNumberRow, grid_rows> rows = {{
      {72, 23,
       "c15" + glyphs("1") + "br12" + glyphs("2") + "br12" + glyphs("3") + "br26" + glyphs("4") + "br10" +
           glyphs("5") + "br10" + glyphs("6") + "br43" + glyphs("7") + "br10" + glyphs("8") + "br11" + glyphs("9") +
           "br27" + glyphs("10") + "br8" + glyphs("11") + "br7" + glyphs("12")},
      {71, 55, "c15" + glyphs("13") + "br54" + glyphs("14") + "br31br24" + glyphs("15") + "br70" + glyphs("16")},
      {71, 87, "c15" + glyphs("17") + "br38" + glyphs("18") + "br88" + glyphs("19") + "br39" + glyphs("20")},
      {87, 119,
       "c15" + glyphs("21") + "br54" + glyphs("22") + "br6" + glyphs("23") + "br6" + glyphs("24") + "br5" +
           glyphs("25") + "br54" + glyphs("26")},
      {167, 151, "c15" + glyphs("27")},
      {87, 183,
       "c15" + glyphs("28") + "br22" + glyphs("29") + "br22" + glyphs("30") + "br68" + glyphs("31") + "br24" +
           glyphs("32") + "br22" + glyphs("33")},
      {71, 215,
       "c15" + glyphs("34") + "br52" + glyphs("35") + "br85" + glyphs("36") + "br7" + glyphs("37") + "br54" +
           glyphs("38")},
      {71, 247, "c15" + glyphs("39") + "br52" + glyphs("40") + "br70" + glyphs("41") + "br54" + glyphs("42")},
      {71, 279, "c15" + glyphs("43") + "br52" + glyphs("44") + "br52" + glyphs("45") + "br70" + glyphs("46")},
  }};
  return rows;
}

// Each number's glyphs rise this many pixels above its baseline, and no glyph reaches below it.
constexpr int digit_height = 7;

const std::array<SmallText, 46>& clue_number_texts() {
  static const std::array<std::string, 46> numbers = [] {
    std::array<std::string, 46> texts;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = std::to_string(i + 1);
    return texts;
  }();
  static const std::array<SmallText, 46> texts = [] {
    std::array<SmallText, 46> table{};
    for (size_t i = 0; i < table.size(); ++i) {
      const ClueNumberPosition& p = clue_number_positions[i];
      const std::string& text = numbers[static_cast<size_t>(p.number - 1)];
      int width = 0;
      for (char digit : text) width += digit_glyphs[static_cast<size_t>(digit - '0')].advance;
      const int left = p.x + content_area.left, bottom = p.baseline + content_area.top;
      // The number's square is the one its glyphs start in.
      Square square;
      for (int row = 1; row <= grid_rows; ++row)
        for (int column = 1; column <= grid_columns; ++column) {
          const ScreenArea area = square_area({row, column});
          if (left >= area.left && left <= area.right && bottom >= area.top && bottom <= area.bottom)
            square = {row, column};
        }
      table[i] = {text, square.row, square.column, {left, bottom - digit_height + 1, left + width - 1, bottom}};
    }
    return table;
  }();
  return texts;
}

// "WEEKLY PUZZLE 7" in outlined capitals 15 pixels high, from the baseline's left end; each letter is traced
// from one corner back to it (P also round its counter).
const char* const lettering_macro =
    "c15"
    " bu14 d12f2r10e2u12l3d11l3u6h1g1d6l3u11l3"           // W
    " br17bd14 u14r9d3l6d3r4d2l4d3r6d3l9"                 // E
    " br12 u14r9d3l6d3r4d2l4d3r6d3l9"                     // E
    " br12 u14r3d5e5r3g7f7l3h5d5l3"                       // K
    " br14 u14r3d11r6d3l9"                                // L
    " br16 u10h4r3f3e3r3g4d10l4"                          // Y
    " br17 u14r7f2d5g2l4d5l3 br3bu11 r3d3l3u3"            // P
    " br9bu3 d12f2r5e2u12l3d11l3u11l3"                    // U
    " br12 r9d3g8r8d3l9u5e6l6u3"                          // Z
    " br12 r9d3g8r8d3l9u5e6l6u3"                          // Z
    " br12bd14 u14r3d11r6d3l9"                            // L
    " br12 u14r9d3l6d3r4d2l4d3r6d3l9"                     // E
    " br18bu14 r9d3g4d7l3u7e4l6u3";                       // 7

namespace {

constexpr int grid_colour = 14;  // the grid lines and the margin title; the letters typed into the squares
constexpr int blocked_colour = 2;
constexpr int pen_start_colour = 0;  // the background: the pen is placed where nothing shows

// The key summary on the footer's second row, inside a text window of that row alone.
constexpr int key_summary_row = 29, key_summary_colour = 2;
const PlacedText key_summary[] = {
    {key_summary_row, 3, "←↑↓→ To Move Cursor"_cp437},
    {key_summary_row, 25, "Spacebar To Blank"},
    {key_summary_row, 45, "0 To Quit"},
    {key_summary_row, 57, "/ Or ?  To See Solution"},
};

}  // namespace

void draw_crossword_board(DisplayState& d, ClueState& clues) {
  clear(d);
  fill_clue_tables(clues);

  // Each 41-character row starts on the next text row by itself: it does not fit behind the previous one.
  set_text_colour(d, grid_colour);
  move_text_cursor(d, board_first_row, 1);
  for (std::string_view row : board_rows) print_text(d, row);

  for (FillPoint p : blocked_regions) flood_fill(d, at(p.x, p.y), blocked_colour, grid_colour);

  // The pen is placed in the background colour: the digits 3 and 4 do not cover their start pixel, which would
  // otherwise stay as a dot left of numbers 34, 39 and 43.
  for (const ClueNumberRow& row : clue_number_rows()) {
    plot_point(d, at(row.x, row.baseline), pen_start_colour);
    draw_macro(d, row.macro);
  }

  plot_point(d, at(108, 323), pen_start_colour);
  draw_macro(d, lettering_macro);

  // The one-row window makes the line end blank the whole of row 29.
  set_text_window(d, key_summary_row, key_summary_row);
  set_text_colour(d, key_summary_colour);
  move_text_cursor(d, key_summary_row, 1);
  print_line(d, std::string(79, ' '));
  for (const PlacedText& t : key_summary) print_at(d, t);
  set_text_colour(d, grid_colour);
  reset_text_window(d);
}
