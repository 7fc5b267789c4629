// The section frame: the footer bar with its numbers and key hints, and the
// dispatcher that shows the section of the current page number.
#pragma once

#include "shell/magazine.h"

void draw_footer_bar(DisplayState& d);
void show_footer(Magazine& m);
void sync_section_number(NavigationState& navigation);
void show_current_section(Magazine& m);
