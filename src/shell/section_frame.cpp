// The footer bar and the section dispatcher.
#include "shell/section_frame.h"

#include "crossnumber/crossnumber.h"
#include "crossword/crossword.h"
#include "display/font.h"
#include "display/keys.h"
#include "display/page_layout.h"
#include "editorial/editorial_page.h"

namespace {

constexpr int bar_colour = 15, label_colour = 4, hint_colour = 2, number_colour = 14;
constexpr int section_text_colour = 14;  // what a section starts with

const PlacedText footer_labels[] = {
    {28, 2, " SECTION: "},
    {28, 69, " PAGE: "},
};

constexpr PlacedText footer_hints[] = {
    {29, 2, " »/« or »?« To Change Section "_cp437},
    {29, 35, " »Esc« To Quit "_cp437},
    {29, 52, " »-« PrevPage "_cp437},
    {29, 66, " »+« NextPage "_cp437},
};

// The navigation keys, each given by a tap on its hint.
constexpr OfferedKey navigation_keys[] = {
    {"?", text_area(footer_hints[0], footer_hints[0])},
    {key_escape, text_area(footer_hints[1], footer_hints[1])},
    {"-", text_area(footer_hints[2], footer_hints[2])},
    {"+", text_area(footer_hints[3], footer_hints[3])},
};
// By the section number shown; 0 is the empty content area that a first index page choosing nothing leaves.
constexpr KeyOffer navigation_offers[] = {
    {"magazine", navigation_keys},
    {"editorial", navigation_keys},
    {"crossnumber", navigation_keys},
    {"crossword", navigation_keys},
};

}  // namespace

void draw_footer_bar(DisplayState& d) {
  set_viewport(d, footer_bar, bar_colour);
  set_text_colour(d, label_colour);
  for (const PlacedText& label : footer_labels) print_at(d, label);
  set_text_colour(d, hint_colour);
  for (const PlacedText& hint : footer_hints) print_at(d, hint);
  set_viewport(d, content_area);
  set_text_colour(d, section_text_colour);
}

void show_footer(Magazine& m) {
  DisplayState& d = m.display;
  draw_footer_bar(d);
  move_text_cursor(d, 28, 12);
  set_text_colour(d, number_colour);
  print_number(d, "##", m.navigation.section_number);
  move_text_cursor(d, 28, 76);
  set_text_colour(d, number_colour);
  print_number(d, "##", m.navigation.page_number);
}

const KeyOffer& navigation_offer(const NavigationState& navigation) {
  int section = navigation.section_number;
  return navigation_offers[section >= 1 && section <= 3 ? section : 0];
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
