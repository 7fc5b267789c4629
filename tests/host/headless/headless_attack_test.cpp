// The headless runner under attack: a full disk, a folder it may not write, links planted in its picture folder,
// scripts that cannot be read or never end, an output that fails or has gone, hostile bytes in a token. Each
// row says what the run must answer (its status and messages) and what it must leave on disk.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "host/attack_support.h"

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
  bool folder_given = true;    // --shots names work/shots
};

const std::string walk = "{shot title} x {shot masthead} x {shot index} a {shot editorial} {Esc}";
const std::vector<std::string> walk_pictures = {"editorial", "final", "index", "masthead", "title"};

// A work folder of this process's own for each run: the victims, and the key files the cases name with "@".
class HeadlessWork : public ::testing::Test {
 protected:
  void SetUp() override { make_work(); }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    clear_work();
  }

  void make_work() {
    work = fs::temp_directory_path() / ("tq-headless-attack-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    make_victims(work);
    std::ofstream(work / "long-line.keys") << "x\n" << std::string(longest_line + 10, 'x') << "\n";
    std::ofstream(work / "long-token.keys") << "x {" << std::string(100000, 'A') << "}\n";
    std::ofstream(work / "walk.keys") << walk << "\n";
    std::ofstream(work / "group-over-lines.keys") << "x x a {ahead}\n" << std::string(4096, 'x') << "\n{end}\n{shot s}\n{Esc}\n";
  }
  void clear_work() {
    unmount(work / "shots");
    fs::remove_all(work);
  }

  // Prepares the folder (a small disk of 40 kB); false (with the reason) when this machine cannot make it.
  bool prepare(Folder folder, std::string& why) {
    return prepare_folder(work, folder, "size=40k", {"title", "masthead", "index"}, why);
  }

  static constexpr size_t longest_line = 1 << 20;
  fs::path work;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HeadlessAttack : public HeadlessWork, public ::testing::WithParamInterface<Case> {};

std::vector<Case> cases() {
  const size_t limit = under_address_sanitizer() ? 0 : 256u << 20;
  return {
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
      // A group typed ahead ends where its {end} stands, whether it spans lines or fills its parts exactly: the
      // picture after it is taken and the key after it is not typed with it.
      {"a group over lines, then a picture", Folder::plain, "x x a {ahead}\nx\n{end} {shot s} {Esc}", "",
       Output::file, false, 0, 0, {}, {"final", "s"}, true},
      {"a group of 4,096 keys, then Esc", Folder::plain, "x x a {ahead}" + std::string(4096, 'x') + "{end} {Esc}", "",
       Output::file, false, 0, 0, {}, {"final"}, true},
      {"a group of 8,192 keys, then a picture", Folder::plain,
       "x x a {ahead}" + std::string(8192, 'x') + "{end} {shot s} {Esc}", "", Output::file, false, 0, 0, {},
       {"final", "s"}, true},
      {"a group of 4,096 keys over lines of a key file, then a picture", Folder::plain, "", "@group-over-lines.keys",
       Output::file, false, 0, 0, {}, {"final", "s"}, true},
      // The runner's own pictures keep their names: a script may not take them.
      {"a picture under the name of the exit page's", Folder::plain, "{shot final} {shot title} x x {Esc}", "",
       Output::file, false, 0, 2,
       {"line 1: {shot final}: final and end are the runner's own pictures (the exit page, the last screen)"}, {},
       false},
      {"the last screen's name in capitals", Folder::plain, "x {shot END} x {Esc}", "", Output::file, false, 0, 2,
       {"line 1: {shot END}: final and end are the runner's own pictures"}, {}, false},
      // A picture with nowhere to go is refused before anything runs (as it is met, from standard input).
      {"a picture and no folder", Folder::missing, "{shot s} x x {Esc}", "", Output::file, false, 0, 2,
       {"line 1: {shot s} takes a picture, but no picture folder was given (--shots DIR)"}, {}, false, false},
      {"pictures on standard input and no folder", Folder::missing, "", "-", Output::file, false, 0, 2,
       {"- line 1: {shot title} takes a picture, but no picture folder was given"}, {}, false, false},
      {"no pictures and no folder", Folder::missing, "x x {Esc}", "", Output::file, false, 0, 0, {}, {}, true, false},
  };
}

TEST_P(HeadlessAttack, EveryLossIsNamedAndNothingPartIsLeft) {
  const Case& c = GetParam();
  std::string why;
  if (!prepare(c.folder, why)) GTEST_SKIP() << why;
  Launch how;
  how.args = {program("torval-quine-headless")};
  if (c.folder_given) how.args.insert(how.args.end(), {"--shots", (work / "shots").string()});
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

INSTANTIATE_TEST_SUITE_P(, HeadlessAttack, ::testing::ValuesIn(cases()),
                         [](const auto& row) { return test_name(row.param.name); });

// A signal that ends the runner while it writes a picture: the run ends by that signal, as before, and the
// temporary files of the picture go with it.
class HeadlessSignalAttack : public HeadlessWork, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(HeadlessSignalAttack, ASignalWhileAPictureIsWrittenLeavesNoTemporaryFile) {
  const SignalCase& c = GetParam();
  std::string many_pictures;
  for (int i = 0; i < 2000; ++i) many_pictures += "{shot s" + std::to_string(i) + "} ";
  many_pictures += "x x {Esc}";
  bool caught = false;
  // A run can end before it is caught writing: then it is tried again, in a new work folder.
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    clear_work();
    make_work();
    fs::create_directories(work / "shots");
    Launch how;
    how.args = {program("torval-quine-headless"), "--shots", (work / "shots").string(), "--keys", many_pictures};
    how.file_size_limit = c.file_size_limit;
    if (c.file_size_limit == 0)
      how.while_running = [&](pid_t pid) { caught = signal_while_writing(pid, work / "shots", c.signal); };
    else
      caught = true;
    Outcome r = launch(how, work);
    if (!caught) continue;
    EXPECT_EQ(r.signal, c.signal) << "status " << r.status << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(not_whole_pictures(work / "shots"), std::vector<std::string>{});
    EXPECT_EQ(slurp(work / "victim"), victim_text);
  }
  EXPECT_TRUE(caught) << "the runner was never caught writing a picture";
}

INSTANTIATE_TEST_SUITE_P(, HeadlessSignalAttack,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM, 0}, SignalCase{"SIGINT", SIGINT, 0},
                                           SignalCase{"SIGHUP", SIGHUP, 0}, SignalCase{"SIGQUIT", SIGQUIT, 0},
                                           SignalCase{"a picture grown past the file size limit (SIGXFSZ)",
                                                      SIGXFSZ, 1024}),
                         [](const auto& row) { return test_name(row.param.name); });

}  // namespace
