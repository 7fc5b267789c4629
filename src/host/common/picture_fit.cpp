/*
 * Places the screen's picture in a window and turns its colour numbers into enlarged 32-bit
 * pixels. fit_picture runs unbounded_fit twice, first for the display and then for the window, and
 * the first result caps the factors of the second. enlarge_screen takes factors such as these and
 * writes the blocks row by row; scaling that result to the fitted size is left to the caller. No
 * state is kept between calls.
 */
#include "host/common/picture_fit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The largest rectangle of shape shape_width : shape_height inside the window, centred.
PictureFit largest_area(int window_width, int window_height, int shape_width, int shape_height) {
  PictureFit fit;
  // The shapes are compared by cross-multiplying in 64 bits, so neither rounding nor int overflow
  // decides which side limits. A 1920 x 1080 window with shape 4:3 gives 5760 > 4320: the height
  // limits, the width is 1080 * 4 / 3 = 1440, and the left edge is 240.
  if (int64_t{window_width} * shape_height <= int64_t{window_height} * shape_width) {
    fit.width = window_width;
    fit.height = static_cast<int>(int64_t{window_width} * shape_height / shape_width);
  } else {
    fit.height = window_height;
    fit.width = static_cast<int>(int64_t{window_height} * shape_width / shape_height);
  }
  fit.left = (window_width - fit.width) / 2;
  fit.top = (window_height - fit.height) / 2;
  return fit;
}

// The whole factor that reaches `size` from `screen` pixels: exact when it divides, else the next one up.
int factor_up(int size, int screen) { return std::max(1, (size + screen - 1) / screen); }

// The fit with whole factors at most `largest_whole` (when only whole factors are wanted).
PictureFit unbounded_fit(int window_width, int window_height, int screen_width, int screen_height,
                         ScalingChoice choice, int largest_whole) {
  bool own_shape = choice.square_pixels || choice.whole_factors_only;
  if (choice.whole_factors_only) {
    // The tighter axis decides: 640 x 400 in 1920 x 1080 gives min(3, 2) = 2, so 1280 x 800 at
    // (320, 140). A window smaller than the screen on either axis gives 0 and falls through.
    int factor = std::min({window_width / screen_width, window_height / screen_height, largest_whole});
    if (factor >= 1) {
      PictureFit fit;
      fit.width = screen_width * factor;
      fit.height = screen_height * factor;
      fit.left = (window_width - fit.width) / 2;
      fit.top = (window_height - fit.height) / 2;
      fit.factor_x = fit.factor_y = factor;
      return fit;
    }
    // Smaller than the screen itself: smoothed down rather than cut off.
  }
  PictureFit fit = own_shape ? largest_area(window_width, window_height, screen_width, screen_height)
                             : largest_area(window_width, window_height, 4, 3);
  // Rounded up, so that the enlarged screen is reduced to the picture: a width of 1440 from 640
  // gives 3, and 1920 pixels are smoothed down to 1440.
  fit.factor_x = factor_up(fit.width, screen_width);
  fit.factor_y = factor_up(fit.height, screen_height);
  return fit;
}

}  // namespace

PictureFit fit_picture(int window_width, int window_height, int screen_width, int screen_height, ScalingChoice choice,
                       int display_width, int display_height) {
  // Keeps zero out of the divisions below; the result is then an empty picture with factors of 1.
  if (window_width < 1 || window_height < 1 || screen_width < 1 || screen_height < 1) return {};
  // The display counts as at least the screen's size, so a whole-factor fit finds a factor of 1 or
  // more here even when the display size is given as 0.
  PictureFit whole_display = unbounded_fit(std::max(display_width, screen_width),
                                           std::max(display_height, screen_height), screen_width, screen_height,
                                           choice, INT32_MAX);
  PictureFit fit = unbounded_fit(window_width, window_height, screen_width, screen_height, choice,
                                 whole_display.factor_x);
  // Only the factors are capped, not the size. A whole-factor picture was already limited through
  // largest_whole, because its size has to agree with its factor.
  fit.factor_x = std::min(fit.factor_x, whole_display.factor_x);
  fit.factor_y = std::min(fit.factor_y, whole_display.factor_y);
  return fit;
}

bool covers_window(const PictureFit& fit, int window_width, int window_height) {
  return fit.left <= 0 && fit.top <= 0 && fit.left + fit.width >= window_width &&
         fit.top + fit.height >= window_height;
}

namespace {

// One screen row through the palette, each pixel written FACTOR times.
template <int factor>
void enlarge_row(const uint8_t* __restrict source, int width, const uint32_t* __restrict palette,
                 uint32_t* __restrict row) {
  for (int x = 0; x < width; ++x) {
    // The mask keeps the index inside the sixteen palette entries whatever the byte holds.
    uint32_t value = palette[source[x] & 15];
    for (int i = 0; i < factor; ++i) row[x * factor + i] = value;
  }
}

void enlarge_row_by(const uint8_t* __restrict source, int width, const uint32_t* __restrict palette, int factor,
                    uint32_t* __restrict row) {
  // The small factors become compile-time constants, which lets the compiler unroll the inner
  // loop.
  switch (factor) {
    case 1: return enlarge_row<1>(source, width, palette, row);
    case 2: return enlarge_row<2>(source, width, palette, row);
    case 3: return enlarge_row<3>(source, width, palette, row);
    case 4: return enlarge_row<4>(source, width, palette, row);
    default:
      for (int x = 0; x < width; ++x) std::fill_n(row + static_cast<size_t>(x) * factor, factor, palette[source[x] & 15]);
  }
}

}  // namespace

void enlarge_screen(const uint8_t* colours, int width, int height, const uint32_t palette[16], int factor_x,
                    int factor_y, uint32_t* out, int pitch) {
  size_t row_bytes = static_cast<size_t>(width) * factor_x * sizeof(uint32_t);
  // `pitch` counts bytes, so rows are stepped with a byte pointer; padding beyond row_bytes is not
  // written.
  uint8_t* target = reinterpret_cast<uint8_t*>(out);
  for (int y = 0; y < height; ++y) {
    enlarge_row_by(colours + static_cast<size_t>(y) * width, width, palette, factor_x,
                   reinterpret_cast<uint32_t*>(target));
    // The palette is read once per screen row and the finished row is copied below itself: with
    // factor_y 3, rows 1 and 2 come from row 0. The pitch must be at least row_bytes, or the
    // copies would overlap.
    for (int copy = 1; copy < factor_y; ++copy) std::memcpy(target + static_cast<size_t>(copy) * pitch, target, row_bytes);
    target += static_cast<size_t>(factor_y) * pitch;
  }
}
