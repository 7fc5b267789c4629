// The section frame: the footer bar with its numbers and key hints, and the
// dispatcher that shows the section of the current page number.
#pragma once

#include "shell/magazine.h"

void draw_footer_bar(DisplayState& d);
void show_footer(Magazine& m);
// What the navigation loop takes, named after the section whose number the footer shows: the footer's
// hints are its keys.
const KeyOffer& navigation_offer(const NavigationState& navigation);
void sync_section_number(NavigationState& navigation);
void show_current_section(Magazine& m);
