// The tests' PNG reader, on the pictures the programs write: the colour numbers read back, and a file cut off
// anywhere found not whole, so that the checks built on it can fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "display/display.h"
#include "host/command_runner.h"
#include "host/picture.h"
#include "support/png_file.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class PngReading : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tq-png-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    d = graphics_display();
    draw_line(d, at(0, 0), at(639, 479), 14);
    fill_box(d, at(100, 100), at(300, 200), 4);
    plot_point(d, at(639, 0), 9);
    std::string error;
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
}

TEST_F(PngReading, FileCutOffAnywhereIsNotWhole) {
  ASSERT_GT(bytes.size(), 100u);
  struct Case {
    const char* name;
    size_t length;
  };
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
    std::ofstream(dir / "cut.png", std::ios::binary | std::ios::trunc) << bytes.substr(0, c.length);
    EXPECT_FALSE(read_png_file(dir / "cut.png").whole);
  }
  EXPECT_FALSE(read_png_file(dir / "missing.png").whole);
}
