// The block lettering of the title page. Every glyph is one macro: its closed outline from its start point,
// the outline of its counter where it has one, a move without drawing to a point inside, the fill up to the
// outline colour, and a move without drawing to the start point of the next glyph. A fill leaves its own
// colour as the pen colour, so a glyph that follows without a plot_point of its own sets its outline colour
// first.
#include "title/block_lettering.h"

#include <cstddef>

namespace {

// THE: outline 4, fill 10. Glyphs 22 pixels tall, their upright strokes slanted at 45 degrees; horizontal
// strokes 4 pixels, slanted stems 6 across.
constexpr int the_x = 28, the_y = 24;  // the top left corner of the T
constexpr int the_outline = 4;

const char* const the_t_macro = "r32 g4 l13 g18 l6 e18 l13 e4 bf2 p10,4 be2 br36";
const char* const the_h_macro = "c4 r6 g9 r16 e9 r6 g22 l6 e9 l16 g9 l6 e22 bf2 p10,4 be2 br32";
const char* const the_e_macro = "c4 r32 g4 l26 g5 r20 g4 l20 g5 r26 g4 l32 e22 bf1 bd2 p10,4";

// The bar under THE, (18,48)-(118,52), clear of the glyphs' lowest row 46.
constexpr int bar_x = 18, bar_y = 48;
const char* const bar_macro = "r100 d4 l100 u4";
constexpr int bar_fill_x = 20, bar_fill_y = 50;
constexpr int bar_fill = 10;

// CANADIAN: outline 10, fill 4. Glyphs 28 pixels tall, slanted at 45 degrees; the C and the first A stand
// 2 pixels higher. Horizontal strokes 6 pixels, slanted stems 8 across; the sharp upper right corners of
// C, A and D and the lower left corner of the C are cut by straight downward moves.
constexpr int canadian_x = 168, canadian_y = 22;  // the top left corner of the C
constexpr int canadian_outline = 10;

const char* const canadian_macros[] = {
    // C
    "r32 d6 l30 g14 d2 r22 d6 l30 u8 e20 bf2 p4,10 be2 br48",
    // A, with its counter
    "c10 r20 d8 g20 l8 e8 l12 g8 l8 e28 br2 bd6 r12 g8 l12 e8 bl1 bu4 p4,10 br38",
    // N
    "c10 r2 f21 e21 r8 g28 l2 h21 g21 l8 e28 bd26 bl22 p4,10 be26 br56",
    // A
    "c10 r20 d8 g20 l8 e8 l12 g8 l8 e28 br2 bd6 r12 g8 l12 e8 bl1 bu4 p4,10 be2 br38",
    // D, with its counter
    "c10 r32 d8 g20 l40 e28 br2 bd6 r22 d2 g14 l24 e16 bu4 p4,10 be2 br42",
    // I
    "c10 r8 g28 l8 e28 bf2 p4,10 be2 br14",
    // A
    "c10 r20 d8 g20 l8 e8 l12 g8 l8 e28 br2 bd6 r12 g8 l12 e8 bl1 bu4 p4,10 be2 br38",
    // N
    "c10 r2 f21 e21 r8 g28 l2 h21 g21 l8 e28 bd26 bl22 p4,10",
};

// The name: outline 12, fill 9. Upright glyphs 64 pixels tall with their corners cut off at 45 degrees,
// strokes 14 pixels. Each glyph starts at the end of its cut top left corner.
struct PlacedGlyph {
  int x, y;  // start point
  const char* macro;
};

constexpr int name_mark_colour = 7;
constexpr int name_outline = 12;

// Line 1, tops at y 88, bottoms at y 152, from x 32 to x 440.
constexpr PlacedGlyph name_line_1[] = {
    {40, 88, "r46 f8 d2 g4 l20 d46 g4 l6 h4 u46 l20 h4 u2 e8 bf4 bd2 p9,12 be6 br58"},  // T
    {108, 88,
     "r40 f8 d48 g8 l40 h8 u48 e8 bf10 bd4 r20 f4 d28 g4 l20 h4 u28 e4 bh8 bl2 p9,12 be6 br56"},  // O
    {170, 88,
     "r40 f8 d24 g8 l14 f20 d4 l16 h24 d20 g4 l2 h8 u48 e8 bf10 bd4 r20 f4 d4 g4 l20 h4 u4 e4 bh8 bl2 p9,12 "
     "be6 br56"},                                                                       // R
    {232, 88, "r6 d27 f19 e19 u27 r6 f8 d25 g31 l4 h31 u25 e8 bd6 p9,12 be6 br74"},  // V
    {312, 88,
     "r28 f16 d44 g4 l6 h4 u18 l32 d18 g4 l6 h4 u44 e16 bf6 bd8 r16 f8 d6 l32 u6 e8 bh6 bu2 p9,12 be6 "
     "br52"},                                                            // A
    {370, 88, "r6 d50 r30 f4 d2 g8 l32 h8 u48 e8 bg2 bd6 p9,12 bf14 br38"},  // L
    {420, 110, "r16 f4 d4 g4 l16 h4 u4 e4 bf4 bd2 p9,12"},                  // hyphen, y 110 to 122
};

// Line 2, tops at y 174, bottoms at y 238, from x 112 to x 530. The E is drawn at three quarters of the size,
// 48 x 36 pixels from (482,202) to (530,238), and filled with colour 1.
constexpr PlacedGlyph name_line_2[] = {
    {120, 174,
     "r66 f8 d44 f12 l86 h8 u48 e8 bf10 bd4 r46 f4 d20 h8 l20 f20 l42 h4 u28 e4 bh8 bl2 p9,12 be6 "
     "br100"},                                                                       // Q
    {226, 174, "r6 d50 r66 u50 r6 f8 d48 g8 l78 h8 u48 e8 bg2 bd6 p9,12 be8 br100"},  // U
    {332, 174, "r24 f8 d6 l13 d36 r13 d6 g8 l24 h8 u6 r13 u36 l13 u6 e8 bd6 p9,12 be6 br46"},  // I
    {384, 174, "r17 f55 u55 r6 f8 d48 g8 l17 h55 d55 l6 h8 u48 e8 bd8 p9,12 bf20 br84"},      // N
    {488, 202, "s3 r51 f6 d6 l51 d8 r40 d11 l40 d8 r51 d6 g6 l51 h8 u32 e8 bg2 bd23 p1,12"},  // E
};

// One line of the name: the grey mark at its first start point, then each glyph from its own start point.
template <std::size_t count>
void draw_name_line(DisplayState& d, const PlacedGlyph (&line)[count]) {
  plot_point(d, at(line[0].x, line[0].y), name_mark_colour);
  for (const PlacedGlyph& glyph : line) {
    plot_point(d, at(glyph.x, glyph.y), name_outline);
    draw_macro(d, glyph.macro);
  }
}

}  // namespace

void draw_the_lettering(DisplayState& d) {
  plot_point(d, at(the_x, the_y), the_outline);
  draw_macro(d, the_t_macro);
  draw_macro(d, the_h_macro);
  draw_macro(d, the_e_macro);
  plot_point(d, at(bar_x, bar_y), the_outline);
  draw_macro(d, bar_macro);
  flood_fill(d, at(bar_fill_x, bar_fill_y), bar_fill, the_outline);
}

void draw_canadian_lettering(DisplayState& d) {
  plot_point(d, at(canadian_x, canadian_y), canadian_outline);
  for (const char* glyph : canadian_macros) draw_macro(d, glyph);
}

void draw_name_lettering(DisplayState& d) {
  draw_name_line(d, name_line_1);
  draw_name_line(d, name_line_2);
}
