#include "shell/masthead.h"

#include "shell/section_frame.h"

void draw_masthead(DisplayState& d) { draw_footer_bar(d); }
