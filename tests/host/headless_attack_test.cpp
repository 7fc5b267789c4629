// The headless runner under attack: a full disk, a folder it may not write, links planted in its picture folder,
// scripts that cannot be read or never end, an output that fails or has gone, hostile bytes in a token. Each
// row says what the run must answer (its status and messages) and what it must leave on disk.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "attack_support.h"

namespace {

using namespace attack;

struct Case {
  const char* name;
  Folder folder = Folder::plain;
  std::string keys;       // --keys, when not empty
  std::string keys_file;  // --keys-file: a path, "." for the work folder, "-" for standard input (given the walk),
                          // or "@" and the name of a file that SetUp writes
  Output output = Output::file;
  bool ignore_sigpipe = false;
  size_t memory_limit = 0;
  int status = 0;              // -1: ended by SIGPIPE, quietly
  std::vector<std::string> messages;  // each must be on standard error
  std::vector<std::string> pictures;  // the whole pictures left in the folder, all of them
  bool exit_page = false;      // the exit page is on standard output
};

const std::string walk = "{shot title} x {shot masthead} x {shot index} a {shot editorial} {Esc}";
const std::vector<std::string> walk_pictures = {"editorial", "final", "index", "masthead", "title"};

class HeadlessAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    work = fs::temp_directory_path() / ("tq-headless-attack-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    make_victims(work);
    // Key files the cases name with "@".
    std::ofstream(work / "long-line.keys") << "x\n" << std::string(longest_line + 10, 'x') << "\n";
    std::ofstream(work / "long-token.keys") << "x {" << std::string(100000, 'A') << "}\n";
    std::ofstream(work / "walk.keys") << walk << "\n";
  }
  void TearDown() override {
    unmount(work / "shots");
    fs::remove_all(work);
  }

  // Prepares the folder; false (with the reason) when this machine cannot make it.
  // Prepares the folder (a small disk of 40 kB); false (with the reason) when this machine cannot make it.
  bool prepare(Folder folder, std::string& why) {
    return prepare_folder(work, folder, "size=40k", {"title", "masthead", "index"}, why);
  }

  static constexpr size_t longest_line = 1 << 20;
  fs::path work;
};

TEST_F(HeadlessAttack, EveryLossIsNamedAndNothingPartIsLeft) {
  const size_t limit = under_address_sanitizer() ? 0 : 256u << 20;
  const Case cases[] = {
      {"full disk", Folder::small_disk, walk, "", Output::file, false, 0, 4, {"No space left on device"}, {}, true},
      {"read-only folder", Folder::read_only, walk, "", Output::file, false, 0, 4,
       {"cannot write", "title.png: Read-only file system"}, {}, true},
      {"a missing folder is made", Folder::missing, walk, "", Output::file, false, 0, 0, {}, walk_pictures, true},
      {"a file as the folder", Folder::a_file, walk, "", Output::file, false, 0, 2,
       {"cannot make the picture folder", "Not a directory"}, {}, false},
      {"lost and the script runs out", Folder::read_only, "{shot title} x", "", Output::file, false, 0, 4,
       {"Read-only file system", "the key script ran out"}, {}, false},
      {"links in the folder", Folder::planted, walk, "", Output::file, false, 0, 0, {}, walk_pictures, true},
      {"a folder as the key file", Folder::plain, "", ".", Output::file, false, 0, 2, {"cannot read", "Is a directory"},
       {}, false},
      {"a missing key file", Folder::plain, "", "no-such.keys", Output::file, false, 0, 2,
       {"cannot read no-such.keys: No such file or directory"}, {}, false},
      {"an endless key file", Folder::plain, "", "/dev/zero", Output::file, false, limit, 2,
       {"/dev/zero: line 1 is longer than 1048576 bytes"}, {}, false},
      {"a line too long", Folder::plain, "", "@long-line.keys", Output::file, false, 0, 2,
       {"long-line.keys: line 2 is longer than 1048576 bytes"}, {}, false},
      {"escape bytes in a token", Folder::plain, "x {\x1b]0;owned\x07\x1b[2J}", "", Output::file, false, 0, 2,
       {"line 1: unknown key token: {\\x1b]0;owned\\x07\\x1b[2J}"}, {}, false},
      {"a token of 100,000 bytes", Folder::plain, "", "@long-token.keys", Output::file, false, 0, 2,
       {"line 1: unknown key token: {" + std::string(60, 'A') + "…}"}, {}, false},
      {"the key script on standard input", Folder::plain, "", "-", Output::file, false, 0, 0, {}, walk_pictures, true},
      {"standard output full", Folder::plain, walk, "", Output::full_device, false, 0, 4,
       {"cannot print the exit page to standard output: No space left on device"}, walk_pictures, false},
      {"standard output closed", Folder::plain, walk, "", Output::closed, false, 0, 4,
       {"cannot print the exit page to standard output: Bad file descriptor"}, walk_pictures, false},
      {"a closed pipe", Folder::plain, walk, "", Output::closed_pipe, false, 0, -1, {}, walk_pictures, false},
      {"a closed pipe, SIGPIPE ignored", Folder::plain, walk, "", Output::closed_pipe, true, 0, -1, {}, walk_pictures,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string why;
    if (!prepare(c.folder, why)) {
      std::printf("[  SKIPPED ] %s: %s\n", c.name, why.c_str());
      continue;
    }
    Launch how;
    how.args = {program("torval-quine-headless"), "--shots", (work / "shots").string()};
    if (!c.keys.empty()) how.args.insert(how.args.end(), {"--keys", c.keys});
    if (!c.keys_file.empty()) {
      std::string file = c.keys_file[0] == '@' ? (work / c.keys_file.substr(1)).string() : c.keys_file;
      if (c.keys_file == ".") file = work.string();
      if (c.keys_file == "-") how.input_file = (work / "walk.keys").string();
      how.args.insert(how.args.end(), {"--keys-file", file});
    }
    how.output = c.output;
    how.ignore_sigpipe = c.ignore_sigpipe;
    how.memory_limit = c.memory_limit;
    // The key files the cases name by a plain name are looked for in the work folder.
    fs::current_path(work);
    Outcome r = launch(how, work);
    expect_ending(r, c.status, c.messages);
    EXPECT_EQ(r.out.find("VELMORINE Crossword") != std::string::npos, c.exit_page) << r.out;
    expect_what_is_left(work, c.folder, r.err, c.pictures, walk_pictures, false);
  }
  fs::current_path(fs::temp_directory_path());
}

}  // namespace
