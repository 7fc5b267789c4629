// The raster rules: which screen pixels the drawing operations set. Every
// rule works in screen pixels and clips to the viewport.
#pragma once

#include "display/display.h"

// The line rule, both ends included.
void raster_line(DisplayState& d, int x0, int y0, int x1, int y1, int colour);

// Every pixel of the rectangle with the two corners.
void raster_fill_box(DisplayState& d, int x0, int y0, int x1, int y1, int colour);

// The flood-fill rule from (x, y); a start outside the viewport paints nothing. Returns false when the store of
// pending runs could not grow; what was painted stays.
bool raster_flood_fill(DisplayState& d, int x, int y, int fill, int border);

// The circle rule around (cx, cy) with radius r (already checked: 0 <= r <= 32767); angles and aspect
// already checked too.
void raster_arc(DisplayState& d, int cx, int cy, int r, int colour, const ArcOptions& options);
