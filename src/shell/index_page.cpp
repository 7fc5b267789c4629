// The index page: the announcement box on the left, the menu on the right,
// and the wait for the reader's choice.
#include "shell/index_page.h"

#include "display/font.h"
#include "display/keys.h"
#include "display/page_layout.h"

namespace {

const std::string_view announcement_box[] = {
    "╔═══════════════════════════════╗"_cp437,
    "║            T H I S            ║"_cp437,
    "║              I S              ║"_cp437,
    "║ T H E  L A S T  E D I T I O N ║"_cp437,
    "║       B E G I N N I N G       ║"_cp437,
    "║     N E X T   M O N D A Y     ║"_cp437,
    "║        D O W N L O A D        ║"_cp437,
    "║           PUZNO1.ZIP          ║"_cp437,
    "║  Contains The Crossword and   ║"_cp437,
    "║    The Crossnumber Puzzle     ║"_cp437,
    "╚═══════════════════════════════╝"_cp437,
};
constexpr int box_row = 7, box_column = 1, box_colour = 14;

constexpr int menu_column = 40;
const char* const index_heading = " I N D E X ";
constexpr int heading_row = 6, heading_colour = 13;
const char* const instructions[] = {
    " Please Choose a            ",
    " Highlighted Section-Letter ",
};
constexpr int instructions_row = 7, instructions_colour = 6;

// Each entry's highlighted letter, then what it chooses.
constexpr PlacedText menu_letters[] = {
    {10, menu_column, " A "},
    {11, menu_column, " B "},
    {12, menu_column, " C "},
};
constexpr PlacedText menu_entries[] = {
    {10, menu_column + 3, "- Editorial                        "},
    {11, menu_column + 3, "- Crossnumber Puzzle (Velmorine)   "},
    {12, menu_column + 3, "- Velmorine Crossword Puzzle       "},
};
constexpr int letter_colour = 6, entry_colour = 15;

// Each entry, its letter and its text, is a tap on its letter; Esc leaves.
constexpr OfferedKey menu_keys[] = {
    {"A", text_area(menu_letters[0], menu_entries[0])},
    {"B", text_area(menu_letters[1], menu_entries[1])},
    {"C", text_area(menu_letters[2], menu_entries[2])},
    {key_escape},
};
constexpr KeyOffer index_offer = {"index", menu_keys};

const char* const choice_prompt = " Your Choice: ";
constexpr int choice_row = 16;

}  // namespace

void show_index_page(Magazine& m) {
  DisplayState& d = m.display;
  clear(d);

  move_text_cursor(d, box_row, box_column);
  set_text_colour(d, box_colour);
  for (std::string_view line : announcement_box) print_line(d, line);

  move_text_cursor(d, heading_row, menu_column);
  set_text_colour(d, heading_colour);
  print_text(d, index_heading);

  move_text_cursor(d, instructions_row, menu_column);
  set_text_colour(d, instructions_colour);
  print_text(d, instructions[0]);
  move_text_cursor(d, instructions_row + 1, menu_column);
  print_text(d, instructions[1]);

  set_text_colour(d, letter_colour);
  for (const PlacedText& letter : menu_letters) print_at(d, letter);
  set_text_colour(d, entry_colour);
  for (const PlacedText& entry : menu_entries) print_at(d, entry);

  move_text_cursor(d, choice_row, menu_column);
  print_text(d, choice_prompt);

  // The wait: only A to E and Esc end it; A, B and C choose a section.
  offer_keys(d, index_offer);
  for (;;) {
    std::string key = upper_case(read_key(d));
    if (key == "A" || key == "B" || key == "C") {
      m.navigation.page_number = m.navigation.section_number = static_cast<int16_t>(key[0] - 'A' + 1);
      return;
    }
    if (key == "D" || key == "E") return;
    if (key == m.escape_key) {
      m.navigation.page_number = 0;
      m.navigation.quit_requested = 1;
      return;
    }
  }
}
