// Which rectangle of the window the picture fills and by which whole factors the screen is enlarged for it.
#include "host/common/picture_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FitCase {
  const char* name;
  int window_width, window_height;
  int screen_width, screen_height;  // 640 x 480 graphics, 640 x 400 text
  ScalingChoice choice;
  int display_width, display_height;
  PictureFit expected;
};

constexpr ScalingChoice sharp{false, false};
constexpr ScalingChoice whole{true, false};
constexpr ScalingChoice square{false, true};

const FitCase fit_cases[] = {
    // Graphics screen, sharp scaling: whole factors where they fill the area, else the next one up.
    {"opening window at twice", 1280, 960, 640, 480, sharp, 1600, 1200, {0, 0, 1280, 960, 2, 2}},
    {"the screen's own size", 640, 480, 640, 480, sharp, 1600, 1200, {0, 0, 640, 480, 1, 1}},
    {"1000 x 750 fills it all", 1000, 750, 640, 480, sharp, 1600, 1200, {0, 0, 1000, 750, 2, 2}},
    {"too wide: bars left and right", 1000, 700, 640, 480, sharp, 1600, 1200, {33, 0, 933, 700, 2, 2}},
    {"too tall: bars above and below", 800, 900, 640, 480, sharp, 1600, 1200, {0, 150, 800, 600, 2, 2}},
    {"smaller than the screen", 400, 300, 640, 480, sharp, 1600, 1200, {0, 0, 400, 300, 1, 1}},
    {"full screen on 1366 x 768", 1366, 768, 640, 480, sharp, 1366, 768, {171, 0, 1024, 768, 2, 2}},
    {"three times on a big display", 1920, 1440, 640, 480, sharp, 2560, 1440, {0, 0, 1920, 1440, 3, 3}},
    {"a huge window: factors bounded by the display", 20000, 20000, 640, 480, sharp, 1600, 1200,
     {0, 2500, 20000, 15000, 3, 3}},
    {"a one-pixel window", 1, 1, 640, 480, sharp, 1600, 1200, {0, 0, 1, 0, 1, 1}},
    // The text screen fills the same 4:3 area: whole across, enlarged and smoothed down in height.
    {"text screen at 4:3", 1280, 960, 640, 400, sharp, 1600, 1200, {0, 0, 1280, 960, 2, 3}},
    {"text screen at 4:3, full screen on 1366 x 768", 1366, 768, 640, 400, sharp, 1366, 768,
     {171, 0, 1024, 768, 2, 2}},
    {"text screen with square pixels", 1280, 960, 640, 400, square, 1600, 1200, {0, 80, 1280, 800, 2, 2}},
    {"text screen with square pixels, smaller", 500, 500, 640, 400, square, 1600, 1200, {0, 94, 500, 312, 1, 1}},
    {"square pixels leave the graphics screen as it is", 1000, 750, 640, 480, square, 1600, 1200,
     {0, 0, 1000, 750, 2, 2}},
    // Whole factors only: the largest that fits, centred, square pixels; smoothed down only below one.
    {"whole: once in 1000 x 700", 1000, 700, 640, 480, whole, 1600, 1200, {180, 110, 640, 480, 1, 1}},
    {"whole: twice in 1600 x 1200", 1600, 1200, 640, 480, whole, 1600, 1200, {160, 120, 1280, 960, 2, 2}},
    {"whole: text screen", 1280, 960, 640, 400, whole, 1600, 1200, {0, 80, 1280, 800, 2, 2}},
    {"whole: smaller than the screen", 500, 400, 640, 480, whole, 1600, 1200, {0, 12, 500, 375, 1, 1}},
    {"whole: huge window bounded by the display", 20000, 20000, 640, 480, whole, 1600, 1200,
     {9360, 9520, 1280, 960, 2, 2}},
    {"no window at all", 0, 0, 640, 480, sharp, 1600, 1200, {0, 0, 0, 0, 1, 1}},
};

std::string describe(const PictureFit& f) {
  return std::to_string(f.width) + "x" + std::to_string(f.height) + " at " + std::to_string(f.left) + "," +
         std::to_string(f.top) + ", factors " + std::to_string(f.factor_x) + "," + std::to_string(f.factor_y);
}

TEST(PictureFit, LargestAreaOfItsShapeAtBoundedFactors) {
  for (const FitCase& c : fit_cases) {
    SCOPED_TRACE(c.name);
    PictureFit fit = fit_picture(c.window_width, c.window_height, c.screen_width, c.screen_height, c.choice,
                                 c.display_width, c.display_height);
    EXPECT_EQ(describe(fit), describe(c.expected));
  }
}

TEST(PictureFit, CoversTheWindowOnlyWithoutBars) {
  EXPECT_TRUE(covers_window(fit_picture(1000, 750, 640, 480, sharp, 1600, 1200), 1000, 750));
  EXPECT_FALSE(covers_window(fit_picture(1000, 700, 640, 480, sharp, 1600, 1200), 1000, 700));
  EXPECT_FALSE(covers_window(fit_picture(1280, 960, 640, 400, square, 1600, 1200), 1280, 960));
  EXPECT_TRUE(covers_window(fit_picture(1280, 960, 640, 400, sharp, 1600, 1200), 1280, 960));
}

TEST(PictureFit, EnlargesEachScreenPixelToOneBlockThroughThePalette) {
  // A 3 x 2 screen enlarged 1, 2 and 3 times across and 1 and 2 times down, into rows with spare room at their
  // ends, which must stay untouched.
  const uint8_t colours[6] = {0, 1, 15, 7, 4, 0x1c};  // 0x1c shows as colour 12: only the low four bits count
  uint32_t palette[16];
  for (int c = 0; c < 16; ++c) palette[c] = 0xff000000u + static_cast<uint32_t>(c) * 0x010101u;
  for (int fx : {1, 2, 3})
    for (int fy : {1, 2}) {
      SCOPED_TRACE("factors " + std::to_string(fx) + "," + std::to_string(fy));
      int row_pixels = 3 * fx + 2;
      std::vector<uint32_t> out(static_cast<size_t>(row_pixels) * 2 * fy, 0xdeadbeef);
      enlarge_screen(colours, 3, 2, palette, fx, fy, out.data(), row_pixels * 4);
      for (int y = 0; y < 2 * fy; ++y)
        for (int x = 0; x < row_pixels; ++x) {
          uint32_t expected = x < 3 * fx ? palette[colours[(y / fy) * 3 + x / fx] & 15] : 0xdeadbeef;
          ASSERT_EQ(out[static_cast<size_t>(y) * row_pixels + x], expected) << "first difference at " << x << "," << y;
        }
    }
}

}  // namespace
