// Every screen of the magazine against its golden picture: the pictures in
// tests/golden were made by scripts/make-golden-pictures.sh after they were
// looked at and compared with what each page must show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The pictures that the README shows (docs/NAME.png) are the golden pictures of the same name, byte for byte, so
// that the page shows the magazine as it is.
TEST(GoldenPictures, TheReadmeShowsGoldenPictures) {
  const fs::path source = TQ_SOURCE_DIR;
  std::string readme = file_text(source / "README.md");
  std::vector<std::string> shown;
  const std::string marker = "src=\"docs/";
  for (size_t at = readme.find(marker); at != std::string::npos; at = readme.find(marker, at + 1)) {
    size_t start = at + marker.size(), end = readme.find('"', start);
    if (end != std::string::npos) shown.push_back(readme.substr(start, end - start));
  }
  ASSERT_FALSE(shown.empty()) << "the README shows no picture";
  for (const std::string& name : shown) {
    SCOPED_TRACE(name);
    std::string picture = file_text(source / "docs" / name);
    ASSERT_FALSE(picture.empty()) << "docs/" << name << " is missing";
    EXPECT_TRUE(picture == file_text(source / "tests" / "golden" / name))
        << "docs/" << name << " is not tests/golden/" << name << ": copy the golden picture again";
  }
}
