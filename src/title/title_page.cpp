// The title page: the blue double frame round a white sheet, the maple leaf,
// the slogan, the block lettering, the issue banner, the fan with its oval,
// and the prompt on the black strip below the frame.
#include "title/title_page.h"

#include "display/page_layout.h"
#include "title/block_lettering.h"

namespace {

// Frame and sheet.
const char* const outer_outline_macro = "r623 f8 d443 g8 l623 h8 u443 e8";
const char* const inner_outline_macro = "bd12 br8 r608 f4 d427 g4 l608 h4 u427 e4";
const char* const band_fill_start_macro = "br4 c3";
constexpr int frame_colour = 9;
constexpr int band_colour = 1;
constexpr int sheet_colour = 15;

// Emblem and slogan.
constexpr int16_t emblem_x = 320, emblem_y = 120, emblem_scale = 6;
const char* const slogan = " P R O U D L Y    C A N A D I A N ! ";
constexpr int slogan_row = 23, slogan_column = 23, slogan_colour = 11;

// Banner and issue line.
constexpr int banner_frame_colour = 13;
constexpr int banner_colour = 0;
const char* const issue_line =
    " VOL I - 7              1995 by Zeve Publishing       February 6, 1995 ";
constexpr int issue_row = 26, issue_column = 6, issue_colour = 10;
constexpr double ring_x = 208, ring_y = 405, ring_radius = 10, ring_arc_radius = 4;
constexpr double ring_arc_start = 0.6108652, ring_arc_end = 5.7595863;  // 35 and 330 degrees

// Fan and oval.
constexpr int fan_outline_colour = 1;
constexpr double fan_arc_x = 444, fan_arc_y = 186, fan_arc_radius = 186;
constexpr double fan_arc_start = 0.5803220, fan_arc_end = 1.0602875;  // 33.25 and 60.75 degrees
const char* const fan_fill_macro = "be48 p14,1";
constexpr double oval_x = 542, oval_y = 101, oval_aspect = 1.25;
constexpr int oval_radius = 44, oval_colour = 0;

const PlacedText oval_words[] = {
    {6, 67, "THE"},
    {7, 66, "FUTURE"},
    {8, 67, "NOW"},
};

// Prompt.
const char* const prompt = " Press Any Key To Read .... ";
constexpr int prompt_row = 30, prompt_column = 50, prompt_colour = 13;

// The shared emblem variables, for the program's whole life: a display that registered the scale variable may
// refer to it as long as it lives.
LeafVariables emblem;

}  // namespace

const LeafVariables& title_page_emblem() { return emblem; }

void draw_title_page(DisplayState& d) {
  // Frame and sheet.
  plot_point(d, at(8, 0), frame_colour);
  draw_macro(d, outer_outline_macro);
  draw_macro(d, inner_outline_macro);
  plot_point(d, at(16, 4));
  draw_macro(d, band_fill_start_macro);
  flood_fill(d, step(0, 0), band_colour, frame_colour);
  flood_fill(d, at(30, 30), sheet_colour, frame_colour);

  // Emblem and slogan.
  set_viewport(d, 0, 0, 639, 479);
  emblem.leaf_x = emblem_x;
  emblem.leaf_y = emblem_y;
  emblem.leaf_scale = emblem_scale;
  draw_maple_leaf(d, emblem);
  move_text_cursor(d, slogan_row, slogan_column);
  set_text_colour(d, slogan_colour);
  print_text(d, slogan);
  // A viewport change and back: the whole screen again, and the macro scale and turn at their defaults for the
  // lettering.
  set_viewport(d, 8, 12, 632, 446);
  reset_viewport(d);

  // Block lettering.
  draw_the_lettering(d);
  draw_canadian_lettering(d);
  draw_name_lettering(d);

  // Banner and issue line.
  draw_box(d, at(25, 391), at(617, 421), banner_frame_colour);
  draw_box(d, at(24, 391), at(616, 421), banner_frame_colour);
  fill_box(d, at(26, 392), at(615, 420), banner_colour);
  move_text_cursor(d, issue_row, issue_column);
  set_text_colour(d, issue_colour);
  print_line(d, issue_line);
  draw_arc(d, at(ring_x, ring_y), ring_radius);
  draw_arc(d, at(ring_x, ring_y), ring_arc_radius, no_colour, {ring_arc_start, ring_arc_end, {}});

  // Fan and oval.
  draw_line(d, at(534, 24), at(444, 160), fan_outline_colour);
  draw_line(d, step(0, 0), at(618, 160), fan_outline_colour);
  draw_line(d, step(0, 0), at(599, 82), fan_outline_colour);
  draw_arc(d, at(fan_arc_x, fan_arc_y), fan_arc_radius, fan_outline_colour, {fan_arc_start, fan_arc_end, {}});
  draw_macro(d, fan_fill_macro);
  for (int r = oval_radius; r >= 1; --r) draw_arc(d, at(oval_x, oval_y), r, oval_colour, {{}, {}, oval_aspect});
  for (const PlacedText& word : oval_words) print_at(d, word, AfterText::line_end);

  // Prompt.
  move_text_cursor(d, prompt_row, prompt_column);
  set_text_colour(d, prompt_colour);
  print_text(d, prompt);
}
