// The masthead: the white header band with the flag box (red, white and red
// bands, the small maple leaf in the white centre), the issue banner, and
// the footer bar.
#include "shell/masthead.h"

#include "display/page_layout.h"
#include "shell/section_frame.h"
#include "title/maple_leaf.h"

namespace {

constexpr int band_colour = 15;
constexpr int flag_red = 4;
constexpr int left_band_edge = 30, right_band_edge = 90;

const char* const banner = " The Canadian TORVAL-QUINE    February 6, 1995      ";
const char* const issue_number = "VOL 1 - 7 ";
constexpr int banner_row = 2, banner_column = 18, banner_colour = 2;

}  // namespace

void draw_masthead(DisplayState& d) {
  set_viewport(d, header_band, band_colour);

  // The flag box.
  set_viewport(d, 0, 0, flag_box_right, flag_box_bottom);
  draw_line(d, at(left_band_edge, 0), at(left_band_edge, flag_box_bottom), flag_red);
  draw_line(d, at(right_band_edge, 0), at(right_band_edge, flag_box_bottom), flag_red);
  flood_fill(d, at(1, 1), flag_red, flag_red);
  flood_fill(d, at(110, 10), flag_red, flag_red);
  draw_small_leaf(d);
  draw_line(d, at(0, flag_box_bottom), at(flag_box_right, flag_box_bottom), band_colour);

  // The banner.
  set_text_colour(d, banner_colour);
  move_text_cursor(d, banner_row, banner_column);
  print_text(d, banner);
  print_line(d, issue_number);

  draw_footer_bar(d);
}
