// The install tree, installed into a scratch folder (DESTDIR) as a package would be: every file in its place,
// the programs stripped, the icons at their sizes, and the desktop entry and metainfo as their validators want
// them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_runner.h"

namespace fs = std::filesystem;

namespace {

// A command's exit status, and its standard output and standard error together in `out`.
using Result = CommandResult;

Result run(const std::string& command, const fs::path& output_file) { return run_command(command, output_file); }

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The names of an ELF file's sections; empty when it is not a 64-bit little-endian ELF file.
std::vector<std::string> elf_section_names(const std::string& elf) {
  auto read = [&](size_t at, size_t size) {
    uint64_t value = 0;
    if (at + size <= elf.size()) std::memcpy(&value, elf.data() + at, size);
    return value;
  };
  std::vector<std::string> names;
  if (elf.size() < 64 || elf.compare(0, 4, "\x7f" "ELF") != 0 || elf[4] != 2 || elf[5] != 1) return names;
  uint64_t table = read(0x28, 8), entry_size = read(0x3A, 2), count = read(0x3C, 2), names_index = read(0x3E, 2);
  if (names_index >= count) return names;
  uint64_t strings = read(table + names_index * entry_size + 0x18, 8);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t name = read(table + i * entry_size, 4);
    if (strings + name < elf.size()) names.push_back(elf.c_str() + strings + name);
  }
  return names;
}

// A PNG file's width, height and colour type from its header; false when it is not a PNG file.
bool png_header(const std::string& png, uint32_t& width, uint32_t& height, int& colour_type) {
  if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return false;
  auto big_endian = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
  };
  width = big_endian(16);
  height = big_endian(20);
  colour_type = uint8_t(png[25]);
  return true;
}

std::string gunzipped(const fs::path& path) {
  std::string text;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  gzclose(file);
  return text;
}

const char* const program_names[] = {"torval-quine", "torval-quine-headless", "torval-quine-draw"};
const int icon_sizes[] = {16, 32, 48, 64, 128, 256};

class InstallTree : public ::testing::Test {
 protected:
  // One installation for the whole suite, into a scratch folder, under the prefix a package uses.
  static void SetUpTestSuite() {
    scratch = new fs::path(fs::temp_directory_path() / ("tq-install-" + std::to_string(::getpid())));
    fs::remove_all(*scratch);
    fs::create_directories(*scratch);
    install = new Result(run("DESTDIR=" + quoted((*scratch / "root").string()) + " " + quoted(TQ_CMAKE_COMMAND) +
                                 " --install " + quoted(TQ_BINARY_DIR) + " --prefix /usr",
                             *scratch / "install.txt"));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*scratch);
    delete scratch;
    delete install;
  }
  void SetUp() override { ASSERT_EQ(install->status, 0) << install->out; }
  static fs::path usr(const std::string& path) { return *scratch / "root" / "usr" / path; }
  static Result check(const std::string& command) { return run(command, *scratch / "check.txt"); }

  static fs::path* scratch;
  static Result* install;
};

fs::path* InstallTree::scratch = nullptr;
Result* InstallTree::install = nullptr;

}  // namespace

TEST_F(InstallTree, HoldsTheProgramsStrippedAndTheirDocuments) {
  for (const char* program : program_names) {
    SCOPED_TRACE(program);
    fs::path path = usr(std::string("bin/") + program);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_NE(fs::status(path).permissions() & fs::perms::others_exec, fs::perms::none);
    std::vector<std::string> sections = elf_section_names(slurp(path));
    ASSERT_FALSE(sections.empty()) << "not an ELF file";
    for (const std::string& section : sections) {
      EXPECT_NE(section, ".symtab");
      EXPECT_NE(section.rfind(".debug", 0), 0u) << section;
    }
  }
  for (const char* document : {"README.md", "LICENSE", "copyright", "changelog.gz"})
    EXPECT_TRUE(fs::exists(usr(std::string("share/doc/torval-quine/") + document))) << document;
  EXPECT_NE(slurp(usr("share/doc/torval-quine/LICENSE")).find("MIT License"), std::string::npos);
}

TEST_F(InstallTree, ReadmeIsTheReadersWithoutBuildPaths) {
  const std::string text = slurp(usr("share/doc/torval-quine/README.md"));
  // How to start each way, the keys, keeping the place, the files and where to read more.
  for (const char* named : {"torval-quine --terminal", "torval-quine-headless --keys", "Start afresh",
                            "Q leaves", "torval-quine --resume", "~/.local/state/torval-quine/run.keys",
                            "man torval-quine", "torval-quine --puzzles", "crossword.puz"}) {
    SCOPED_TRACE(named);
    EXPECT_NE(text.find(named), std::string::npos);
  }
  // Nothing of the source tree or its build: an installed reader has neither.
  for (const char* build_word : {"scripts/", "build/", "cmake", "src/", "tests/", "docs/", ".sh"}) {
    SCOPED_TRACE(build_word);
    EXPECT_EQ(text.find(build_word), std::string::npos);
  }
}

TEST_F(InstallTree, ManualPagesAreMadeFromEachProgramsHelp) {
#if !TQ_BUILD_MANUALS
  GTEST_SKIP() << "the build makes no manual pages (TQ_BUILD_MANUALS is off)";
#endif
  struct Case {
    const char* program;
    const char* option;  // an option of this program, as the page writes it
    std::vector<const char*> named;  // what its ENVIRONMENT, FILES and SEE ALSO must name, as the page writes it
  };
  const Case cases[] = {
      {"torval-quine", "\\-\\-version",
       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM", "XDG_STATE_HOME", "torval\\-quine.desktop",
        "\"Start afresh\"", "torval\\-quine\\-headless", "torval\\-quine\\-draw"}},
      {"torval-quine-headless", "\\-\\-keys\\-file", {"DISPLAY", "TERM", "final.png", "torval\\-quine\\-draw"}},
      {"torval-quine-draw", "\\-\\-shots", {"DISPLAY", "TERM", ".png", "torval\\-quine\\-headless"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::string page = gunzipped(usr(std::string("share/man/man1/") + c.program + ".1.gz"));
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find(".SH NAME"), std::string::npos);
    EXPECT_NE(page.find(".SH SYNOPSIS"), std::string::npos);
    EXPECT_NE(page.find(c.option), std::string::npos);
    EXPECT_NE(page.find("Exit status"), std::string::npos);
    // The sections that the include file adds to what --help gives, in the order a manual page keeps.
    size_t environment = page.find(".SH ENVIRONMENT"), files = page.find(".SH FILES");
    size_t see_also = page.find(".SH \"SEE ALSO\"");
    ASSERT_NE(environment, std::string::npos);
    ASSERT_NE(files, std::string::npos);
    ASSERT_NE(see_also, std::string::npos);
    EXPECT_LT(environment, files);
    EXPECT_LT(files, see_also);
    for (const char* name : c.named) EXPECT_NE(page.find(name, environment), std::string::npos) << name;
  }
}

TEST_F(InstallTree, IconsAreSquareAtEveryThemeSize) {
  for (int size : icon_sizes) {
    SCOPED_TRACE(size);
    std::string s = std::to_string(size);
    uint32_t width = 0, height = 0;
    int colour_type = -1;
    ASSERT_TRUE(png_header(slurp(usr("share/icons/hicolor/" + s + "x" + s + "/apps/torval-quine.png")), width, height,
                           colour_type));
    EXPECT_EQ(width, uint32_t(size));
    EXPECT_EQ(height, uint32_t(size));
    EXPECT_EQ(colour_type, 6);  // RGBA: the leaf on a transparent square
  }
}

TEST_F(InstallTree, DesktopEntryKeepsThePlaceOffersAFreshStartAndValidates) {
  fs::path entry = usr("share/applications/torval-quine.desktop");
  std::string text = slurp(entry);
  EXPECT_NE(text.find("\nIcon=torval-quine\n"), std::string::npos);
  // The menu resumes the kept run; its one action starts afresh and replaces it.
  const size_t action = text.find("\n[Desktop Action afresh]\n");
  ASSERT_NE(action, std::string::npos);
  const std::string main_group = text.substr(0, action), action_group = text.substr(action);
  EXPECT_NE(main_group.find("\nExec=torval-quine --resume\n"), std::string::npos);
  EXPECT_NE(main_group.find("\nActions=afresh;\n"), std::string::npos);
  EXPECT_NE(action_group.find("\nName=Start afresh\n"), std::string::npos);
  EXPECT_NE(action_group.find("\nExec=torval-quine --resume --fresh\n"), std::string::npos);
  if (!have_program("desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate is missing (Debian's desktop-file-utils): the entry is not validated";
  Result r = check("desktop-file-validate " + quoted(entry.string()));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(InstallTree, MetainfoLaunchesTheDesktopEntryShowsGoldenPicturesAndValidates) {
  fs::path folder = usr("share/metainfo");
  ASSERT_TRUE(fs::is_directory(folder));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  std::string text = slurp(files[0]);
  EXPECT_NE(text.find("<launchable type=\"desktop-id\">torval-quine.desktop</launchable>"), std::string::npos);
  EXPECT_NE(text.find("\"Start afresh\""), std::string::npos) << "the menu's action, told";
  // Each screenshot is one of the golden pictures, by name.
  const std::regex image("<image>[^<]*/([^/<]+\\.png)</image>");
  int screenshots = 0;
  for (std::sregex_iterator m(text.begin(), text.end(), image), end; m != end; ++m, ++screenshots)
    EXPECT_TRUE(fs::exists(fs::path(TQ_SOURCE_DIR) / "tests" / "golden" / (*m)[1].str())) << (*m)[1].str();
  EXPECT_GT(screenshots, 0);
  if (!have_program("appstreamcli"))
    GTEST_SKIP() << "appstreamcli is missing (Debian's appstream): the metainfo is not validated";
  Result r = check("appstreamcli validate --no-net " + quoted(files[0].string()));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("W:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("E:"), std::string::npos) << r.out;
}
