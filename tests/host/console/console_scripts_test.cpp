// The display rules as pictures: each script of tests/console (NAME.draw) run through the display console must
// draw its picture (NAME.png) exactly. Each picture was made by its own script, with
//   torval-quine-draw tests/console/NAME.draw --shots DIR
// (the script's last line is "shot NAME"), and kept only after it was looked at and checked against the rule that
// the script's comments describe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/command_runner.h"
#include "support/png_file.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path console_dir = fs::path(TQ_SOURCE_DIR) / "tests" / "console";

// The names of the files of the folder with an extension, without it, sorted.
std::vector<std::string> names_with(const std::string& extension) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(console_dir))
    if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ConsoleScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tq-console-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST_F(ConsoleScripts, EachScriptDrawsItsPicture) {
  const std::vector<std::string> scripts = names_with(".draw");
  ASSERT_FALSE(scripts.empty()) << "no scripts in " << console_dir;
  EXPECT_EQ(names_with(".png"), scripts) << "each script has one picture, and each picture its script";
  for (const std::string& name : scripts) {
    SCOPED_TRACE(name + ".draw");
    const CommandResult r = run_command(std::string(TQ_BINARY_DIR) + "/src/host/torval-quine-draw " +
                                            quoted((console_dir / (name + ".draw")).string()) + " --shots " +
                                            quoted((dir / "shots").string()),
                                        dir / "out.txt", dir / "err.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "every line of the script runs without an error";
    const PngPicture expected = read_png_file(console_dir / (name + ".png"));
    const PngPicture drawn = read_png_file(dir / "shots" / (name + ".png"));
    ASSERT_TRUE(expected.whole && expected.palette_image) << "the expected picture does not read as colour numbers";
    ASSERT_TRUE(drawn.whole && drawn.palette_image) << "the script wrote no picture " << name << ".png";
    EXPECT_EQ(first_difference(expected.pixels, drawn.pixels), "");
  }
}
