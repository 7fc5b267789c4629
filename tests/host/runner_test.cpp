// The executables from outside: the headless runner's exits and pictures, and
// the display console reproducing the pixel rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display/display_state.h"
#include "display/screen_reading.h"
#include "host/command_runner.h"
#include "host/common/picture.h"
#include "support/png_file.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

Result run(const std::string& command, const fs::path& dir) {
  return run_command(command, dir / "out.txt", dir / "err.txt");
}

class Executables : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tq-runner-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Result headless(const std::string& args) {
    return run(std::string(TQ_BINARY_DIR) + "/src/host/torval-quine-headless " + args, dir);
  }
  Result draw(const std::string& script) {
    std::ofstream(dir / "script.draw") << script;
    // Run from its folder, so that messages name the script as script.draw.
    return run("cd " + quoted(dir.string()) + " && " + std::string(TQ_BINARY_DIR) +
                   "/src/host/torval-quine-draw script.draw --shots " + quoted(dir.string()),
               dir);
  }
  fs::path dir;
};

}  // namespace

TEST_F(Executables, HeadlessRunEndingByItselfPrintsTheExitPage) {
  Result r = headless("--keys 'x {Esc}' --shots " + quoted(dir.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "final.png"));
  std::string json = slurp(dir / "final.json");
  EXPECT_NE(json.find("\"mode\": 0"), std::string::npos);
  EXPECT_NE(json.find("\"lines\""), std::string::npos);
  EXPECT_NE(json.find("\"attributes\""), std::string::npos);
  // 25 lines of 80 characters, plain since standard output is a file.
  int lines = 0;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line); ++lines) EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(lines, 25);
}

TEST_F(Executables, HeadlessRunWhoseScriptRunsOutWritesEnd) {
  Result r = headless("--keys 'x {shot masthead}' --shots " + quoted(dir.string()) + " --num-lock on");
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(fs::exists(dir / "end.png"));
  EXPECT_TRUE(fs::exists(dir / "masthead.png"));
  std::string json = slurp(dir / "masthead.json");
  EXPECT_NE(json.find("\"mode\": 12"), std::string::npos);
  EXPECT_NE(json.find("\"shift_state\": 32"), std::string::npos);
}

TEST_F(Executables, HeadlessUsageErrorsRunNothing) {
  for (const char* args : {"--keys 'x {Bogus}'", "--keys", "--keys x --num-lock maybe", "", "--frobnicate 1"}) {
    SCOPED_TRACE(args);
    Result r = headless(std::string(args) + " --shots " + quoted(dir.string()));
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(dir / "end.png"));
    EXPECT_FALSE(fs::exists(dir / "final.png"));
  }
  EXPECT_NE(headless("--keys 'x {Bogus}'").err.find("{Bogus}"), std::string::npos);
}

TEST_F(Executables, PicturesArePaletteImagesOfTheColourNumbers) {
  Result r = draw("draw_line 0,0 8,3 colour=14\nplot_point 639,479 colour=9\nshot p\n");
  ASSERT_EQ(r.status, 0) << r.err;
  PngPicture picture = read_png_file(dir / "p.png");
  ASSERT_TRUE(picture.palette_image);
  const std::vector<uint8_t>& pixels = picture.pixels;
  const int width = picture.width, height = picture.height;
  const std::vector<PngColour>& palette = picture.palette;
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  ASSERT_EQ(palette.size(), 16u);
  // Register values 0, 21, 42 and 63 become 0, 85, 170 and 255.
  EXPECT_EQ(palette[6].red, 170);
  EXPECT_EQ(palette[6].green, 85);
  EXPECT_EQ(palette[6].blue, 0);
  EXPECT_EQ(palette[15].red, 255);
  EXPECT_EQ(pixels[479 * 640 + 639], 9);
  // The line rule's nine pixels of (0,0)-(8,3).
  const int line_y[9] = {0, 1, 1, 1, 2, 2, 3, 3, 3};
  for (int x = 0; x <= 8; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(pixels[line_y[x] * 640 + x], 14);
  }
  int lit = 0;
  for (uint8_t p : pixels) lit += p != 0;
  EXPECT_EQ(lit, 10);
}

TEST_F(Executables, ConsoleReproducesTheWorldWindowAndTheFlagFills) {
  Result r = draw(
      "set_viewport 0 0 120 55\n"
      "draw_line 30,0 30,55 colour=4\n"
      "draw_line 90,0 90,55 colour=4\n"
      "flood_fill 1,1 fill=4 border=4\n"
      "flood_fill 110,10 fill=4 border=4\n"
      "set_world_window 0 0 639 349 screen=true\n"
      "plot_point 320,16 colour=14\n"
      "plot_point 639,349 colour=9\n"
      "shot flag\n");
  ASSERT_EQ(r.status, 0) << r.err;
  PngPicture picture = read_png_file(dir / "flag.png");
  ASSERT_TRUE(picture.palette_image);
  const std::vector<uint8_t>& pixels = picture.pixels;
  EXPECT_EQ(pixels[3 * 640 + 60], 14);
  EXPECT_EQ(pixels[55 * 640 + 120], 9);
  for (int y = 0; y <= 55; y += 11) {
    SCOPED_TRACE(y);
    EXPECT_EQ(pixels[y * 640 + 0], 4);
    EXPECT_EQ(pixels[y * 640 + 29], 4);
    EXPECT_EQ(pixels[y * 640 + 31], 0);  // the centre band stays unpainted
    EXPECT_EQ(pixels[y * 640 + 91], 4);
    EXPECT_EQ(pixels[y * 640 + 121], 0);  // outside the viewport
  }
}

TEST_F(Executables, ConsoleReportsRejectedCallsAndGoesOn) {
  Result r = draw("set_text_colour 16\nmove_text_cursor 31 1\ndraw_arc 10,10 40000\ntext_cursor_row\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("torval-quine-draw: script.draw:1: error 5 Illegal function call\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script.draw:2: error 5 Illegal function call\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script.draw:3: error 6 Overflow\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "1\n");
}

TEST_F(Executables, ConsoleUsageErrorsNameTheLineAndRunNothingAfterIt) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"plot_point 1,1\nfrobnicate\nshot x\n", "script.draw:2: unknown operation frobnicate (torval-quine-draw --help lists the operations)\n"},
      {"draw_line 1,1\n", "script.draw:1: draw_line takes two points, e.g. draw_line 0,0 @8,3\n"},
      {"set_viewport 1,1 @2,2\n", "script.draw:1: set_viewport takes four numbers or two points, e.g. set_viewport"},
      {"print_number 5\n", "script.draw:1: print_number takes a quoted text and a number, e.g. print_number"},
      {"print_text \"abc\n", "script.draw:1: text without its closing quote"},
      {"plot_point 1,1 colour=red\n",
       "script.draw:1: bad option colour=red: plot_point takes colour=NUMBER, e.g. plot_point 8,0 colour=9\n"},
      {"flood_fill 1,1 colour=2\n", "flood_fill takes fill=NUMBER and border=NUMBER, e.g. flood_fill"},
      {"clear screen=true\n", "clear takes no options, e.g. clear\n"},
      {"shot ../../etc/x\n", "script.draw:1: shot takes one plain picture name (letters, digits, _, - and .)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Result r = draw(c.script);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("torval-quine-draw: ", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
  }
}

TEST_F(Executables, ConsoleTextsCarryEveryByteAndVariablesReachMacros) {
  // "\x02\x00\x00" refers to variable 0, set to 8: "s=" then "r4" draws 8 pixels.
  Result r = draw(
      "set_variable 0 8\n"
      "plot_point 100,100 colour=12\n"
      "draw_macro \"s=\\x02\\x00\\x00 r4\"\n"
      "move_text_cursor 1 1\n"
      "print_text \"\\x01░\\\"\"\n"
      "shot v\n");
  ASSERT_EQ(r.status, 0) << r.err;
  PngPicture picture = read_png_file(dir / "v.png");
  ASSERT_TRUE(picture.palette_image);
  const std::vector<uint8_t>& pixels = picture.pixels;
  for (int x = 100; x <= 108; ++x) EXPECT_EQ(pixels[100 * 640 + x], 12) << x;
  EXPECT_EQ(pixels[100 * 640 + 109], 0);
  DisplayState shown;
  shown.mode = graphics_mode;
  shown.pixels = pixels;
  EXPECT_EQ(read_text(shown, 1, 1, 3), "\x01\xb0\"");
}

TEST_F(Executables, ConsoleReproducesThePixelExamples) {
  Result r = draw(
      "# a black oval ring with the aspect 1.25\n"
      "draw_arc 542,101 44 colour=14 aspect=1.25\n"
      "# the macro example, from (100,100)\n"
      "plot_point 100,100 colour=11\n"
      "draw_macro \"r8 f32 e32\"\n"
      "# the banner's box and its black inside\n"
      "draw_box 24,391 616,421 colour=13\n"
      "fill_box 26,392 615,420 colour=9\n"
      "# the circle and the C-shaped arc of the ring mark on the banner\n"
      "draw_arc 208,405 10 colour=10\n"
      "draw_arc 208,405 4 colour=12 start=0.6108652 end=5.7595863\n"
      "# a 41-character item printed from column 42 starts the next row\n"
      "move_text_cursor 2 42\n"
      "print_text \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcde\"\n"
      "shot examples\n");
  ASSERT_EQ(r.status, 0) << r.err;
  PngPicture picture = read_png_file(dir / "examples.png");
  ASSERT_TRUE(picture.palette_image);
  const std::vector<uint8_t>& p = picture.pixels;
  auto at = [&](int x, int y) { return p[y * 640 + x]; };
  // The circle of radius 10 is symmetric about both axes through its centre.
  for (int dy = -10; dy <= 10; ++dy)
    for (int dx = -10; dx <= 10; ++dx) {
      SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
      EXPECT_EQ(at(208 + dx, 405 + dy) == 10, at(208 - dx, 405 + dy) == 10);
      EXPECT_EQ(at(208 + dx, 405 + dy) == 10, at(208 + dx, 405 - dy) == 10);
    }
  // The arc is open on the right and closed on the left, like a letter C.
  EXPECT_NE(at(212, 405), 12);
  EXPECT_EQ(at(204, 405), 12);
  // Aspect 1.25: 44 pixels up and down, 35 to either side.
  EXPECT_EQ(at(542, 101 - 44), 14);
  EXPECT_EQ(at(542, 101 + 44), 14);
  EXPECT_EQ(at(542 - 35, 101), 14);
  EXPECT_EQ(at(542 + 35, 101), 14);
  EXPECT_NE(at(542 + 36, 101), 14);
  // "r8 f32 e32" ends at (172,100) after passing (108,100) and (140,132).
  EXPECT_EQ(at(108, 100), 11);
  EXPECT_EQ(at(140, 132), 11);
  EXPECT_EQ(at(172, 100), 11);
  EXPECT_EQ(at(124, 116), 11);
  // The box's outline and the 590 x 29 pixels filled between (the ring mark drawn over some of them).
  int filled = 0, elsewhere = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool inside = x >= 26 && x <= 615 && y >= 392 && y <= 420;
      if (inside) filled += at(x, y) == 9 || at(x, y) == 10 || at(x, y) == 12;
      else elsewhere += at(x, y) == 9;
    }
  EXPECT_EQ(filled, 590 * 29);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(at(24, 391), 13);
  EXPECT_EQ(at(616, 421), 13);
  DisplayState shown;
  shown.mode = graphics_mode;
  shown.pixels = p;
  EXPECT_EQ(read_text(shown, 3, 1, 5), "ABCDE");
  EXPECT_EQ(read_text(shown, 2, 42, 1), " ");
}
