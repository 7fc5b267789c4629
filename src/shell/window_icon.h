// The program's icon as a window shows it: the masthead's small maple leaf, in the flag's red.
#pragma once

#include <cstdint>
#include <vector>

// A colour number of the icon where nothing is drawn: outside the sixteen colours of the palette.
constexpr uint8_t icon_transparent = 0xff;

// A square picture in colour numbers, row by row.
struct IconPicture {
  int size = 0;                 // the side in pixels; 0 when there is nothing to show
  std::vector<uint8_t> pixels;  // size x size colour numbers, icon_transparent around the leaf
};

// The small leaf drawn as the masthead draws it into the flag box, cut to the leaf and centred in a square.
IconPicture leaf_icon_picture();
