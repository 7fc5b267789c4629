// The tests' PNG reader, on the pictures the programs write: the colour numbers read back, and a file cut off
// anywhere found not whole, so that the checks built on it can fail; and on other kinds of image, as screenshots
// come, every pixel's colour.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "display/display.h"
#include "host/command_runner.h"
#include "host/common/picture.h"
#include "host/common/screen_colours.h"
#include "support/png_file.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a freshly written picture: d holds the screen it was made from, the reference for
// what is read back, and bytes holds the finished file, from which shorter copies are cut.
class PngReading : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running at the same time out of each other's folders;
    // a folder left under a reused number is emptied first.
    dir = fs::temp_directory_path() / ("tq-png-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    d = graphics_display();
    draw_line(d, at(0, 0), at(639, 479), 14);
    // Drawing order matters: the diagonal passes through about (200, 150), and the box drawn after
    // it covers it there, so that pixel is 4, not 14.
    fill_box(d, at(100, 100), at(300, 200), 4);
    plot_point(d, at(639, 0), 9);
    std::string error;
    // A fatal failure here makes GoogleTest skip the test's body, so no test reads a picture that
    // was never written.
    ASSERT_TRUE(write_picture(d, dir.string(), "p", error)) << error;
    bytes = slurp(dir / "p.png");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  DisplayState d;
  std::string bytes;
};

}  // namespace

TEST_F(PngReading, PictureReadsBackAsItsColourNumbers) {
  const PngPicture picture = read_png_file(dir / "p.png");
  EXPECT_TRUE(picture.whole);
  EXPECT_TRUE(picture.palette_image);
  EXPECT_EQ(picture.width, screen_width);
  EXPECT_EQ(picture.height, screen_height);
  EXPECT_EQ(picture.palette.size(), 16u);
  EXPECT_EQ(first_difference(d.pixels, picture.pixels), "");
  // This must stop the test on a mismatch, because the loop below indexes colours without a bounds
  // check.
  ASSERT_EQ(picture.colours.size(), d.pixels.size());
  // One pixel each from the line, the lone point, the box and the untouched background.
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {200, 150}, {5, 479}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    const PngColour shown = picture.colours[static_cast<size_t>(y) * screen_width + x];
    uint8_t r, g, b;
    palette_rgb(colour_at(d, x, y), r, g, b);
    EXPECT_EQ(shown.red, r);
    EXPECT_EQ(shown.green, g);
    EXPECT_EQ(shown.blue, b);
  }
}

TEST_F(PngReading, OtherKindsOfImageGiveEveryPixelsColour) {
  // A 3 x 2 image of known colours, written as RGB, as RGB with alpha and as grey.
  const PngColour colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {85, 85, 85}, {255, 255, 85}, {0, 0, 0}};
  struct Case {
    const char* name;
    png_uint_32 format;
    bool grey;
  };
  const Case cases[] = {
      {"RGB", PNG_FORMAT_RGB, false}, {"RGB with alpha", PNG_FORMAT_RGBA, false}, {"grey", PNG_FORMAT_GRAY, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data;
    for (const PngColour& colour : colours) {
      if (c.grey) {
        // Grey has one sample a pixel, so the green value stands for all three: (255, 0, 0) is
        // stored as 0 and read back as 0, 0, 0.
        data.push_back(colour.green);
        continue;
      }
      data.insert(data.end(), {colour.red, colour.green, colour.blue});
      // The alpha of 200 must not be blended in: 255 is still expected back as 255.
      if (c.format == PNG_FORMAT_RGBA) data.push_back(200);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = c.format;
    const fs::path file = dir / "kind.png";
    // A row stride of 0 tells libpng that the rows are packed without padding, as data is: 6, 18
    // or 24 bytes for the six pixels.
    ASSERT_NE(png_image_write_to_file(&image, file.c_str(), 0, data.data(), 0, nullptr), 0) << image.message;
    const PngPicture picture = read_png_file(file);
    EXPECT_TRUE(picture.whole);
    EXPECT_FALSE(picture.palette_image);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    ASSERT_EQ(picture.colours.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE("pixel " + std::to_string(i));
      const PngColour want = c.grey ? PngColour{colours[i].green, colours[i].green, colours[i].green} : colours[i];
      EXPECT_EQ(picture.colours[i].red, want.red);
      EXPECT_EQ(picture.colours[i].green, want.green);
      EXPECT_EQ(picture.colours[i].blue, want.blue);
    }
  }
}

TEST_F(PngReading, FileCutOffAnywhereIsNotWhole) {
  // Keeps the lengths below meaningful: subtracting 12 cannot wrap round, and half the file lies
  // beyond the 33 bytes of signature and header chunk.
  ASSERT_GT(bytes.size(), 100u);
  struct Case {
    const char* name;
    size_t length;
  };
  // A PNG signature takes 8 bytes, so 20 falls inside the header chunk; the closing chunk is 12
  // bytes, so cutting those leaves all the picture data but no end mark.
  const Case cases[] = {
      {"empty", 0},
      {"the signature alone", 8},
      {"in the header chunk", 20},
      {"in the middle of the rows", bytes.size() / 2},
      {"without the closing chunk", bytes.size() - 12},
      {"short of the last byte", bytes.size() - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream is closed at the end of this statement, so the cut file is complete on
    // disk before it is read.
    std::ofstream(dir / "cut.png", std::ios::binary | std::ios::trunc) << bytes.substr(0, c.length);
    EXPECT_FALSE(read_png_file(dir / "cut.png").whole);
  }
  EXPECT_FALSE(read_png_file(dir / "missing.png").whole);
}
