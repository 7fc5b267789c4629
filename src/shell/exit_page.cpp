// The exit page on the text screen: the patterned background, the framed
// publisher's block and the announcement of the magazine's next name. It
// stays on the screen after the program ends.
#include "shell/exit_page.h"

#include "display/font.h"

namespace {

constexpr std::string_view background_row =
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓"_cp437;
constexpr int background_rows = 24;
constexpr int background_colour = 2, background_on = 4;

// The frame, each line printed as its text and then a space that ends the line.
constexpr std::string_view frame_top = " ╔══════════════════════════════════════╗"_cp437;
constexpr std::string_view frame_side = " ║                                      ║"_cp437;
constexpr std::string_view frame_bottom = " ╚══════════════════════════════════════╝"_cp437;
const char* const frame_line_end = " ";
constexpr int frame_top_row = 5, frame_bottom_row = 14, frame_column = 20;
constexpr int frame_colour = 7, frame_on = 4;

const char* const publisher_block[] = {
    "     The Canadian  TORVAL-QUINE   ",
    "       Published Every Monday     ",
    "                by                ",
    "         Zeve Publishing          ",
    " 41 Quarrow St, Barrie ON L4N 9Z8 ",
    " Tel (705) 555-0147 Fax 555-0148  ",
};
constexpr int publisher_row = 7, publisher_column = 24;
constexpr int publisher_colour = 12, publisher_on = 9;

const char* const announcement[] = {
    " Beginning Next Monday, Our Name Will Change To: ",
    "               VELMORINE Crossword               ",
    "      You'll Find It Listed As: PUZNO1.ZIP       ",
    "            Your Comments Are Welcome            ",
    "      Internet Mail: zevepub@tamarvik.on.ca      ",
    " Your Small Donation Will Be Gratefully Accepted ",
};
constexpr int announcement_row = 16, announcement_column = 16;
constexpr int announcement_colour = 15, announcement_on = 9;

constexpr int final_row = 24, final_column = 1;

constexpr KeyOffer exit_offer = {"exit-page", {}};

// A frame line from the frame's column: its text, then the space that ends the line.
void print_frame_line(DisplayState& d, std::string_view line) {
  print_text(d, line);
  print_line(d, frame_line_end);
}

}  // namespace

void show_exit_page(DisplayState& d) {
  set_screen_mode(d, text_mode);
  // No wait follows: the page offers no key, only its name.
  offer_keys(d, exit_offer);

  set_text_colour(d, background_colour, background_on);
  for (int row = 1; row <= background_rows; ++row) {
    move_text_cursor(d, row, 1);
    print_text(d, background_row);
  }

  move_text_cursor(d, frame_top_row, frame_column);
  set_text_colour(d, frame_colour, frame_on);
  print_frame_line(d, frame_top);
  for (int row = frame_top_row + 1; row < frame_bottom_row; ++row) {
    move_text_cursor(d, row, frame_column);
    print_frame_line(d, frame_side);
  }
  move_text_cursor(d, frame_bottom_row, frame_column);
  print_frame_line(d, frame_bottom);

  move_text_cursor(d, publisher_row, publisher_column);
  set_text_colour(d, publisher_colour, publisher_on);
  print_line(d, publisher_block[0]);
  for (int i = 1; i < 6; ++i) {
    move_text_cursor(d, publisher_row + i, publisher_column);
    print_line(d, publisher_block[i]);
  }

  set_text_colour(d, announcement_colour, announcement_on);
  for (int i = 0; i < 6; ++i) {
    move_text_cursor(d, announcement_row + i, announcement_column);
    print_line(d, announcement[i]);
  }

  move_text_cursor(d, final_row, final_column);
}
