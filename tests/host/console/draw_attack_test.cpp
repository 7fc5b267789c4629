// The display console under attack, as the headless runner is: a full disk, a folder it may not write, planted
// links, scripts that cannot be read or never end, an output that fails or has gone, hostile bytes in a word.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "host/attack_support.h"
#include "host/console/draw_console.h"

namespace {

using namespace attack;

struct Case {
  const char* name;
  Folder folder = Folder::plain;
  std::string script;       // written to script.draw, unless `script_path` is given
  std::string script_path;  // "." for a folder
  Output output = Output::file;
  bool ignore_sigpipe = false;
  size_t memory_limit = 0;
  // In the rows 0 is a run that lost nothing, 2 a script or picture folder that could not be used,
  // and 4 a picture or result that could not be written. The closed pipe expects -1 even when the
  // console starts with SIGPIPE ignored.
  int status = 0;  // -1: ended by SIGPIPE, quietly
  std::vector<std::string> messages;
  std::vector<std::string> pictures;
  // For `shots` this is the answer to its last line, text_cursor_column: "text mode" fills columns
  // 1 to 9, so the cursor stands at 10. It shows that the run went on to its end after losing
  // pictures.
  std::string out;  // what standard output must hold, when it is a file
};

// Five pictures, the larger ones late, and a result printed after them: a run that loses pictures goes on.
const std::string shots =
    "shot a\nprint_text \"some text on the screen\"\nshot b\n"
    "fill_box 0,0 639,479 colour=1\ndraw_macro \"c4 r300 d200 l300 u200\"\nshot c\n"
    "draw_line 0,0 639,479 colour=14\nshot d\nset_screen_mode 0\nprint_text \"text mode\"\nshot e\n"
    "text_cursor_column\n";
const std::vector<std::string> shot_names = {"a", "b", "c", "d", "e"};

// gtest finds this through the namespace of Case and prints the row's name in a failure; without
// it the parameter would appear as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A work folder of this process's own for each run, with the victims.
class DrawWork : public ::testing::Test {
 protected:
  void SetUp() override { make_work(); }
  void TearDown() override { clear_work(); }

  void make_work() {
    work = fs::temp_directory_path() / ("tq-draw-attack-" + std::to_string(::getpid()));
    fs::remove_all(work);
    make_victims(work);
  }
  void clear_work() {
    // The unmount comes first, because a folder that still has a disk mounted on it cannot be
    // removed.
    unmount(work / "shots");
    fs::remove_all(work);
  }
  // False means that this folder state could not be set up here; `why` then holds the reason, and
  // the test is skipped with it.
  bool prepare(Folder folder, std::string& why) {
    return prepare_folder(work, folder, "size=24k", {"a", "b", "c"}, why);
  }
  fs::path work;
};

class DrawAttack : public DrawWork, public ::testing::WithParamInterface<Case> {};

std::vector<Case> cases() {
  // 256 MiB, for the endless script: /dev/zero never gives a line end, so the reader has to stop
  // at its limit of 1048576 bytes instead of gathering input until memory runs out.
  // AddressSanitizer reserves a huge address range for itself, so 0 is passed under it.
  const size_t limit = under_address_sanitizer() ? 0 : 256u << 20;
  return {
      {"full disk", Folder::small_disk, shots, "", Output::file, false, 0, 4, {"No space left on device"}, {}, "10\n"},
      {"read-only folder", Folder::read_only, shots, "", Output::file, false, 0, 4,
       {"script.draw:1: cannot write", "a.png: Read-only file system", "script.draw:11: cannot write"}, {}, "10\n"},
      {"a missing folder is made", Folder::missing, shots, "", Output::file, false, 0, 0, {}, shot_names, "10\n"},
      {"a file as the folder", Folder::a_file, shots, "", Output::file, false, 0, 2,
       {"cannot make the picture folder", "Not a directory"}, {}, ""},
      {"links in the folder", Folder::planted, shots, "", Output::file, false, 0, 0, {}, shot_names, "10\n"},
      {"a folder as the script", Folder::plain, "", ".", Output::file, false, 0, 2, {"cannot read", "Is a directory"}, {}, ""},
      {"a missing script", Folder::plain, "", "no-such.draw", Output::file, false, 0, 2,
       {"cannot read no-such.draw: No such file or directory"}, {}, ""},
      {"an endless script", Folder::plain, "", "/dev/zero", Output::file, false, limit, 2,
       {"/dev/zero: line 1 is longer than 1048576 bytes"}, {}, ""},
      {"a bad line stops the run there", Folder::plain, "shot a\ntext_cursor_row\nfrobnicate\nshot b\n", "",
       Output::file, false, 0, 2, {"script.draw:3: unknown operation frobnicate"}, {"a"}, "1\n"},
      {"escape bytes in a word", Folder::plain, "plot_point 1,1\n\x1b]0;owned\x07\x1b[2J 1\n", "", Output::file, false,
       0, 2, {"script.draw:2: unknown operation \\x1b]0;owned\\x07\\x1b[2J"}, {}, ""},
      {"a word of 500,000 bytes", Folder::plain, "draw_line 0,0 " + std::string(500000, '9') + "x\n", "", Output::file,
       false, 0, 2, {"script.draw:1: not a number: " + std::string(60, '9') + "…\n"}, {}, ""},
      {"a line of more than 1 MB", Folder::plain, "shot a\n" + std::string((1 << 20) + 1, ' ') + "\nshot b\n", "",
       Output::file, false, 0, 2, {"line 2 is longer than 1048576 bytes"}, {"a"}, ""},
      {"standard output full", Folder::plain, shots, "", Output::full_device, false, 0, 4,
       {"cannot write the results to standard output: No space left on device"}, shot_names, ""},
      {"standard output closed", Folder::plain, shots, "", Output::closed, false, 0, 4,
       {"cannot write the results to standard output: Bad file descriptor"}, shot_names, ""},
      {"a closed pipe", Folder::plain, shots, "", Output::closed_pipe, false, 0, -1, {}, shot_names, ""},
      {"a closed pipe, SIGPIPE ignored", Folder::plain, shots, "", Output::closed_pipe, true, 0, -1, {}, shot_names, ""},
  };
}

TEST_P(DrawAttack, EveryLossIsNamedAndNothingPartIsLeft) {
  const Case& c = GetParam();
  std::string why;
  if (!prepare(c.folder, why)) GTEST_SKIP() << why;
  std::string script = c.script_path == "." ? work.string() : c.script_path;
  if (script.empty()) {
    script = (work / "script.draw").string();
    std::ofstream(script, std::ios::binary) << c.script;
  }
  Launch how;
  how.args = {program("torval-quine-draw"), script, "--shots", (work / "shots").string()};
  how.output = c.output;
  how.ignore_sigpipe = c.ignore_sigpipe;
  how.memory_limit = c.memory_limit;
  // The console inherits this folder, so "no-such.draw" is looked up in the work folder and named
  // in the message just as given. The test steps out again after the run, before TearDown removes
  // the folder.
  fs::current_path(work);
  Outcome r = launch(how, work);
  fs::current_path(fs::temp_directory_path());
  expect_ending(r, c.status, c.messages);
  // With the other outputs there is no file of results to compare, and the row's `out` is left
  // empty.
  if (c.output == Output::file) {
    EXPECT_EQ(r.out, c.out);
  }
  expect_what_is_left(work, c.folder, r.err, c.pictures, shot_names, true);
}

// gtest takes only letters, digits and underscores in these names and refuses duplicates, so two
// rows must still differ once test_name has turned their names into that form.
INSTANTIATE_TEST_SUITE_P(, DrawAttack, ::testing::ValuesIn(cases()),
                         [](const auto& row) { return test_name(row.param.name); });

// A signal that ends the console while it writes a picture: it ends by that signal, and the temporary files of
// the picture go with it.
class DrawSignalAttack : public DrawWork, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(DrawSignalAttack, ASignalWhileAPictureIsWrittenLeavesNoTemporaryFile) {
  const SignalCase& c = GetParam();
  std::string many_pictures = "fill_box 0,0 639,479 colour=1\n";
  for (int i = 0; i < 2000; ++i) many_pictures += "shot s" + std::to_string(i) + "\n";
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {  // a run that ends before it is caught: again
    clear_work();
    make_work();
    // Nothing calls prepare() here, so the folder is made before the launch, which also gives
    // signal_while_writing a folder to look in from the start.
    fs::create_directories(work / "shots");
    std::ofstream(work / "script.draw") << many_pictures;
    Launch how;
    how.args = {program("torval-quine-draw"), (work / "script.draw").string(), "--shots", (work / "shots").string()};
    how.file_size_limit = c.file_size_limit;
    // Without a size limit the test itself sends the signal, and `caught` says whether it hit a
    // write. With one, the system raises SIGXFSZ when a picture grows past the limit, so there is
    // no moment to hit and the first attempt counts.
    if (c.file_size_limit == 0)
      how.while_running = [&](pid_t pid) { caught = signal_while_writing(pid, work / "shots", c.signal); };
    else
      caught = true;
    Outcome r = launch(how, work);
    if (!caught) continue;
    EXPECT_EQ(r.signal, c.signal) << "status " << r.status << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    // Pictures finished before the signal may stay, so the folder need not be empty; comparing
    // with an empty list makes a failure print the names of those left in part.
    EXPECT_EQ(not_whole_pictures(work / "shots"), std::vector<std::string>{});
  }
  EXPECT_TRUE(caught) << "the console was never caught writing a picture";
}

INSTANTIATE_TEST_SUITE_P(, DrawSignalAttack,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM, 0},
                                           SignalCase{"a picture grown past the file size limit (SIGXFSZ)",
                                                      SIGXFSZ, 1024}),
                         [](const auto& row) { return test_name(row.param.name); });

// A colour that is left out must not be held as -1, or a given -1 would pass for it. The last two
// rows leave the colour, fill and border out and expect no report, while the same operations with
// -1 give error 5.
TEST(DrawConsoleColours, MinusOneGivenIsOutOfRangeAndAColourLeftOutIsItsOwnState) {
  struct Row {
    const char* script;
    const char* error;  // the console's report, "" for none
  } rows[] = {
      {"plot_point 5,5 colour=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"plot_point 5,5 colour=-2", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"draw_line 0,0 9,9 colour=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"fill_box 0,0 9,9 colour=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"draw_arc 50,50 10 colour=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"flood_fill 5,5 fill=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"flood_fill 5,5 fill=4 border=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"set_viewport 0 0 99 99 fill=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"set_viewport 0 0 99 99 border=-1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"set_screen_mode 0\nset_text_colour 2 background=-1", "torval-quine-draw: script:2: error 5 Illegal function call\n"},
      {"plot_point 5,5", ""},
      {"set_viewport 0 0 99 99", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    std::ostringstream out, err;
    // An operation that fails with error 5 is reported with its line, yet the status stays 0,
    // unlike the 2 that an unknown operation gives.
    EXPECT_EQ(run_draw_console(std::string(row.script) + "\n", "script", "", out, err), 0);
    EXPECT_EQ(err.str(), row.error);
  }
}

}  // namespace
