// The footer bar and the section dispatcher.
#include "shell/section_frame.h"

#include "crossnumber/crossnumber.h"
#include "crossword/crossword.h"
#include "display/font.h"
#include "editorial/editorial_page.h"

namespace {

struct FooterText {
  int row, column;
  std::string text;  // code page 437
};

const FooterText footer_labels[] = {
    {28, 2, " SECTION: "},
    {28, 69, " PAGE: "},
};

const FooterText footer_hints[] = {
    {29, 2, cp437(" »/« or »?« To Change Section ")},
    {29, 35, cp437(" »Esc« To Quit ")},
    {29, 52, cp437(" »-« PrevPage ")},
    {29, 66, cp437(" »+« NextPage ")},
};

}  // namespace

void draw_footer_bar(DisplayState& d) {
  set_viewport(d, 0, 425, 639, 479, 15);
  set_text_colour(d, 4);
  for (const FooterText& label : footer_labels) {
    move_text_cursor(d, label.row, label.column);
    print_text(d, label.text);
  }
  set_text_colour(d, 2);
  for (const FooterText& hint : footer_hints) {
    move_text_cursor(d, hint.row, hint.column);
    print_text(d, hint.text);
  }
  set_viewport(d, 0, 56, 639, 424);
  set_text_colour(d, 14);
}

void show_footer(Magazine& m) {
  DisplayState& d = m.display;
  draw_footer_bar(d);
  move_text_cursor(d, 28, 12);
  set_text_colour(d, 14);
  print_number(d, "##", m.navigation.section_number);
  move_text_cursor(d, 28, 76);
  set_text_colour(d, 14);
  print_number(d, "##", m.navigation.page_number);
}

void sync_section_number(NavigationState& navigation) {
  if (navigation.page_number >= 1 && navigation.page_number <= 3) navigation.section_number = navigation.page_number;
}

void show_current_section(Magazine& m) {
  DisplayState& d = m.display;
  int16_t& page = m.navigation.page_number;
  if (page < 1) {
    page = 3;
  } else if (page == 1) {
    clear(d);
    show_editorial(d);
  } else if (page == 2) {
    clear(d);
    page = 2;
    run_crossnumber(d);
    draw_footer_bar(d);
  } else if (page == 3) {
    page = 3;
    clear(d);
    run_crossword(d);
    draw_footer_bar(d);
  }
}
