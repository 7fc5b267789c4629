// Every screen of the magazine against its golden picture: the pictures in
// tests/golden were made by scripts/make-golden-pictures.sh after they were
// looked at and compared with what each page must show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "desktop_harness.h"

namespace fs = std::filesystem;

namespace {

const fs::path golden_dir = fs::path(TQ_SOURCE_DIR) / "tests" / "golden";

}  // namespace

TEST(GoldenPictures, EveryScreenAsLookedAt) {
  fs::path dir = fs::temp_directory_path() / ("tq-golden-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  ASSERT_EQ(run_headless(file_text(golden_dir / "walk.keys"), dir), 0) << file_text(dir / "headless.err");
  int compared = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(golden_dir)) {
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(entry.path().filename().string());
    fs::path shot = dir / "shots" / entry.path().filename();
    ASSERT_TRUE(fs::exists(shot)) << "the walk took no such picture";
    EXPECT_EQ(first_difference(read_png(entry.path()), read_png(shot)), "");
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no golden pictures in " << golden_dir;
  fs::remove_all(dir);
}
