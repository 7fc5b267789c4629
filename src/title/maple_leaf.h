// The maple-leaf emblem: the large leaf drawn at a place and scale held in
// three shared variables, and the small leaf of the masthead's flag (and of
// the program's icon).
#pragma once

#include <cstdint>
#include <string>

#include "display/display.h"

// The shared emblem variables: the tip of the top lobe, in pixels of the current viewport, and the macro
// scale (4 draws at 1:1). They keep their values after the leaf is drawn; leaf_scale is the macro variable the
// leaf's macro reads, registered with each display that draws it.
struct LeafVariables {
  int16_t leaf_x = 0;
  int16_t leaf_y = 0;
  int16_t leaf_scale = 0;
};

extern const char* const large_leaf_macro[10];
extern const char* const small_leaf_macro[10];

// The ten pieces of a leaf macro joined in order.
std::string joined_leaf_macro(const char* const (&pieces)[10]);

// Draws the large leaf at (leaf_x, leaf_y) with scale leaf_scale, given to the macro as a variable reference.
void draw_maple_leaf(DisplayState& d, LeafVariables& leaf);

// Draws the small leaf into the flag box (the current viewport) as the masthead shows it: under a world window of
// 640 x 350 units in screen orientation, from the world point (320, 16), at the leaf's own macro scale. The world
// window is reset afterwards.
void draw_small_leaf(DisplayState& d);

// Draws the small leaf from `tip` (the tip of its top lobe) at the macro scale `scale` in place of its own, for
// drawings larger than the flag's.
void draw_small_leaf(DisplayState& d, Point tip, int scale);
