// Where the screen's picture goes in a window and how it is enlarged: the largest area of the picture's shape,
// whole factors wherever they fill it, and the one pass that turns colour numbers into enlarged window pixels.
#pragma once

#include <cstdint>

// How the reader wants the picture fitted.
struct ScalingChoice {
  bool whole_factors_only = false;  // never smooth: the largest whole factor that fits, square pixels
  bool square_pixels = false;       // the 640 x 400 text screen keeps square pixels instead of filling 4:3
};

// The picture's place in the window and the whole factors by which the screen is enlarged before it is shown.
// The picture is pixel-exact on an axis where its size is the screen's size times that axis's factor; otherwise
// the enlarged screen is smoothed down (or, beyond the display's own size, up) to the picture's size.
struct PictureFit {
  int left = 0, top = 0, width = 0, height = 0;  // in window pixels
  int factor_x = 1, factor_y = 1;
};

// The fit of a screen of screen_width x screen_height in a window of window_width x window_height on a display of
// display_width x display_height. The picture fills the largest 4:3 area of the window (the screen's own shape
// with square pixels or whole factors only), centred. The factors are never larger than what filling the whole
// display needs, so that the enlarged screen stays bounded whatever size the window is given.
PictureFit fit_picture(int window_width, int window_height, int screen_width, int screen_height, ScalingChoice choice,
                       int display_width, int display_height);

// Whether the picture covers every pixel of the window.
bool covers_window(const PictureFit& fit, int window_width, int window_height);

// Writes the screen's colour numbers through the palette into `out`, each screen pixel as a block of factor_x x
// factor_y pixels: out holds width*factor_x pixels a row, rows `pitch` bytes apart, height*factor_y rows.
void enlarge_screen(const uint8_t* colours, int width, int height, const uint32_t palette[16], int factor_x,
                    int factor_y, uint32_t* out, int pitch);
