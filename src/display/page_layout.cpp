// Placing things on a magazine page.
#include "display/page_layout.h"

void set_viewport(DisplayState& d, const ScreenArea& area, int fill, int border) {
  set_viewport(d, area.left, area.top, area.right, area.bottom, fill, border);
}

void print_at(DisplayState& d, const PlacedText& placed, AfterText after) {
  move_text_cursor(d, placed.row, placed.column);
  if (after == AfterText::line_end) {
    print_line(d, placed.text);
  } else {
    print_text(d, placed.text);
  }
}
