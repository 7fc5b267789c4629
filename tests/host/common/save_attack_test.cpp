// The kept run of torval-quine --resume under attack: two programs on one save, whatever the first has read; links
// where the save should be; folders that do not exist; files that are not kept runs; and --fresh in a run that
// cannot start. torval-quine runs here with no display and no terminal, so that it stops (status 1) right after
// the save is opened: each row says what it answers and what it leaves on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "host/attack_support.h"
#include "host/common/quoting.h"
#include "host/common/run_save.h"

namespace {

using namespace attack;

const std::string header = std::string(kept_run_header) + "\n";
const std::string kept_walk = header + "x\nx\n{ahead}ab{end}\n";
const std::string accounts = "root:x:0:0:root:/root:/bin/bash\nreader:x:1000:1000::/home/reader:/bin/sh\n";
const char* const not_kept = "; the magazine starts afresh, and this run is not kept";

// A file at work/NAME, or a link there to TARGET (a name in work, which may not exist).
struct Planted {
  std::string name, text;
  bool link = false;
};

struct Case {
  const char* name;
  std::vector<Planted> planted;
  std::vector<std::string> args;  // after torval-quine; "@NAME" is work/NAME
  bool held = false;              // another program holds work/run.keys first, and has read it through
  int status;
  // The save's line on standard error, whole; "@" is quoted_path(work/named), "%" that of its folder.
  std::string said;
  std::string named = "run.keys";
  std::vector<std::string> not_made = {};  // names in work that must not be there afterwards
  std::vector<std::string> env = {};  // NAME=VALUE for the program, VALUE "@NAME" as in args
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string in(const fs::path& work, const std::string& arg) {
  return !arg.empty() && arg[0] == '@' ? (work / arg.substr(1)).string() : arg;
}

// Another program that holds the save: it opens it as torval-quine does and reads the kept run through, the check
// and then the whole replay, and waits until it is ended. Its process number, once the save is read.
pid_t hold_elsewhere(const fs::path& save) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    KeptRun kept;
    if (open_kept_run("holder", save.string(), false, kept) != ResumeOutcome::go_on || !kept.file) ::_exit(1);
    if (kept.replay) {
      ScriptStep step;
      std::string error;
      while (kept.replay->next(step, error)) {
      }
    }
    (void)!::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  bool read = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!read) {
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

class SaveWork : public ::testing::Test {
 protected:
  void SetUp() override {
    work = fs::temp_directory_path() / ("tq-save-attack-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    make_victims(work);
    // No display and no terminal: the program stops once the save is opened.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_STATE_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_env.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("HOME", (work / "home").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    for (const auto& [name, value] : saved_env) value ? (void)::setenv(name.c_str(), value->c_str(), 1) : (void)::unsetenv(name.c_str());
    fs::remove_all(work);
  }

  fs::path work;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
};

class SaveAttack : public SaveWork, public ::testing::WithParamInterface<Case> {};

std::vector<Case> cases() {
  const std::string links = " is a symbolic link, which a run is never kept through (name the file itself)";
  const std::string foreign = " is not a run kept by the magazine (its first line is not {kept run}) and is left as "
                              "it is";
  const std::string elsewhere = "@ is being kept by another run of the magazine, process ";
  return {
      // Saves and locks: the second program is refused whatever the first has read, and touches nothing.
      {"an empty save held elsewhere", {{"run.keys", ""}}, {"--resume", "@run.keys"}, true, kept_elsewhere_status,
       elsewhere},
      {"a save with keys held elsewhere and read through", {{"run.keys", kept_walk}}, {"--resume", "@run.keys"}, true,
       kept_elsewhere_status, elsewhere},
      {"a save with keys held elsewhere, --fresh", {{"run.keys", kept_walk}}, {"--resume", "@run.keys", "--fresh"},
       true, kept_elsewhere_status, elsewhere},
      {"a save held by none", {{"run.keys", kept_walk}}, {"--resume", "@run.keys"}, false, 1, ""},
      // --fresh replaces the kept run only once the magazine has started: here it cannot start.
      {"--fresh in a run that cannot start", {{"run.keys", kept_walk}}, {"--resume", "@run.keys", "--fresh"}, false, 1,
       ""},
      // Links: never followed, never made through, left as they are.
      {"a link to a file", {{"run.keys", "victim", true}}, {"--resume", "@run.keys"}, false, 1, "@" + links + not_kept},
      {"a link to a kept run", {{"other.keys", kept_walk}, {"run.keys", "other.keys", true}},
       {"--resume", "@run.keys"}, false, 1, "@" + links + not_kept},
      {"a dangling link", {{"run.keys", "nothing.keys", true}}, {"--resume", "@run.keys"}, false, 1,
       "@" + links + not_kept, "run.keys", {"nothing.keys"}},
      {"a link to a file, --fresh", {{"run.keys", "victim", true}}, {"--resume", "@run.keys", "--fresh"}, false, 1,
       "@" + links + not_kept},
      // Named folders: only the default save's folder is made.
      {"a named file in a missing folder", {}, {"--resume", "@missing/deeper/run.keys"}, false, 1,
       "cannot keep the run in @: its folder % does not exist (only the default save's folder is made)" +
           std::string(not_kept),
       "missing/deeper/run.keys", {"missing"}},
      {"a path that ends in a slash", {}, {"--resume", "@made/"}, false, 1,
       "@ names a folder: a run is kept in a file, which FILE names" + std::string(not_kept), "made/", {"made"}},
      {"a bidirectional override in a path", {}, {"--resume", "@\xe2\x80\xaeslaes/"}, false, 1,
       "@ names a folder: a run is kept in a file, which FILE names" + std::string(not_kept), "\xe2\x80\xaeslaes/",
       {"\xe2\x80\xaeslaes"}},
      {"the default folder under XDG_STATE_HOME", {}, {"--resume"}, false, 1, "", "state/torval-quine/run.keys", {},
       {"XDG_STATE_HOME=@state"}},
      {"the default folder under HOME", {}, {"--resume"}, false, 1, "", "home/.local/state/torval-quine/run.keys"},
      {"a relative XDG_STATE_HOME", {}, {"--resume"}, false, 1, "", "home/.local/state/torval-quine/run.keys",
       {"state"}, {"XDG_STATE_HOME=state"}},
      // Foreign files: a file that is not a kept run is neither replayed nor appended to nor emptied.
      {"a file of accounts", {{"passwd", accounts}}, {"--resume", "@passwd"}, false, 1, "@" + foreign + not_kept,
       "passwd"},
      {"a file of accounts, --fresh", {{"passwd", accounts}}, {"--resume", "@passwd", "--fresh"}, false, 1,
       "@" + foreign + not_kept, "passwd"},
      {"a key script without the first line", {{"walk.keys", "x\nx\n{Esc}\n"}}, {"--resume", "@walk.keys"}, false, 1,
       "@" + foreign + not_kept, "walk.keys"},
      {"the first line without its end", {{"run.keys", kept_run_header}}, {"--resume", "@run.keys"}, false, 1, ""},
      {"the first line and more on it", {{"run.keys", std::string(kept_run_header) + "x\n"}},
       {"--resume", "@run.keys"}, false, 1, "@" + foreign + not_kept},
  };
}

TEST_P(SaveAttack, TheSaveIsRefusedInOneLineAndWhatIsThereIsLeftAsItIs) {
  const Case& c = GetParam();
  for (const Planted& p : c.planted) {
    if (p.link) {
      fs::create_symlink(work / p.text, work / p.name);
    } else {
      std::ofstream(work / p.name, std::ios::binary) << p.text;
    }
  }
  fs::create_directories(work / "home");
  pid_t holder = c.held ? hold_elsewhere(work / "run.keys") : 0;
  ASSERT_GE(holder, 0) << "the first program could not hold the save";
  Launch how;
  how.args = {program("window/torval-quine")};
  for (const std::string& arg : c.args) how.args.push_back(in(work, arg));
  // The environment the program is started with, taken back once it has ended.
  std::vector<std::string> set;
  for (const std::string& e : c.env) {
    size_t equals = e.find('=');
    set.push_back(e.substr(0, equals));
    ::setenv(set.back().c_str(), in(work, e.substr(equals + 1)).c_str(), 1);
  }
  fs::current_path(work);  // where a relative folder would be made
  Outcome r = launch(how, work);
  for (const std::string& name : set) ::unsetenv(name.c_str());
  if (holder > 0) {
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
  }

  std::string said = c.said;
  if (c.held) said += std::to_string(holder) + "; this one does not start";
  const fs::path named = work / c.named;
  if (size_t at = said.find('@'); at != std::string::npos) said.replace(at, 1, quoted_path(named.string()));
  if (size_t at = said.find('%'); at != std::string::npos) said.replace(at, 1, quoted_path(named.parent_path().string()));
  expect_ending(r, c.status, said.empty() ? std::vector<std::string>{} : std::vector<std::string>{said + "\n"});
  // The save's line, and no other line but the one that says there is no display.
  size_t lines = static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
  EXPECT_EQ(lines, (said.empty() ? 0u : 1u) + (c.status == 1 ? 1u : 0u)) << r.err;
  EXPECT_EQ(r.err.find("\xe2\x80\xae"), std::string::npos) << "a bidirectional control reached the terminal";
  if (c.status == 1) {
    EXPECT_NE(r.err.find("no display to open a window on"), std::string::npos) << r.err;
  }

  // What was there is there as it was: files, links and their targets.
  EXPECT_EQ(slurp(work / "victim"), victim_text);
  for (const Planted& p : c.planted) {
    SCOPED_TRACE(p.name);
    if (p.link) {
      EXPECT_TRUE(fs::is_symlink(work / p.name));
      EXPECT_EQ(fs::read_symlink(work / p.name), work / p.text);
    } else {
      EXPECT_EQ(slurp(work / p.name), p.text);
    }
  }
  for (const std::string& name : c.not_made) EXPECT_FALSE(fs::exists(fs::symlink_status(work / name))) << name;
  // A default save's folder is made for the user alone.
  if (c.args.size() == 1) {
    struct stat info {};
    ASSERT_EQ(::stat(named.parent_path().c_str(), &info), 0) << named.parent_path();
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(named));
  }
}

INSTANTIATE_TEST_SUITE_P(, SaveAttack, ::testing::ValuesIn(cases()),
                         [](const auto& row) { return test_name(row.param.name); });

// What a resumed run does to its save as it starts and goes on: a new save, or one emptied by --fresh, gets its
// first line only once the magazine has started; a kept run is replayed through the save's own descriptor and
// appended to after its last line.
TEST_F(SaveWork, TheSaveIsReplacedOnlyOnceTheMagazineHasStartedAndNamesItself) {
  struct Row {
    const char* name;
    std::optional<std::string> before;  // the save's text, none for no file
    bool fresh;
    const char* replayed;  // the keys the replay gives, a group in brackets
    std::string started;   // the save once the magazine has started and kept one wait's "y"
  } rows[] = {
      {"a new save", std::nullopt, false, "", header + "y\n"},
      {"an empty save", "", false, "", header + "y\n"},
      {"a kept run resumed", kept_walk, false, "x x [a b]", kept_walk + "y\n"},
      {"a kept run without its last line end", header + "x", false, "x", header + "x\ny\n"},
      {"a kept run afresh", kept_walk, true, "", header + "y\n"},
  };
  const fs::path save = work / "run.keys";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(save);
    if (row.before) std::ofstream(save, std::ios::binary) << *row.before;
    KeptRun kept;
    ASSERT_EQ(open_kept_run("test", save.string(), row.fresh, kept), ResumeOutcome::go_on);
    ASSERT_TRUE(kept.file);
    // Until the magazine has started, the save is as it was (a new one empty).
    EXPECT_EQ(slurp(save), row.before.value_or(""));
    std::string replayed;
    if (kept.replay) {
      ScriptStep step;
      std::string error;
      while (kept.replay->next(step, error)) {
        std::string group;
        for (const KeyEvent& key : step.presses) group += (group.empty() ? "" : " ") + key_token(key);
        replayed += (replayed.empty() ? "" : " ") + (step.presses.size() > 1 ? "[" + group + "]" : group);
      }
      EXPECT_EQ(error, "");
    }
    EXPECT_EQ(replayed, row.replayed);
    std::vector<RunNotice> said;
    start_keeping(kept, [&](const RunNotice& notice) { said.push_back(notice); });
    EXPECT_TRUE(said.empty()) << said.front().text;
    std::string error;
    EXPECT_TRUE(kept.file->append("y\n", error)) << error;
    EXPECT_EQ(slurp(save), row.started);
  }
}

// A kept run names itself on its first line, which the headless runner takes as nothing: a save plays as it is,
// and a key script needs no such line. Anywhere else the line is an error.
TEST_F(SaveWork, AKeptRunPlaysInTheHeadlessRunnerAndAKeyScriptNeedsNoFirstLine) {
  struct Row {
    const char* name;
    std::string script;
    int status;
    std::string said;  // on standard error after the file's name
  } rows[] = {
      {"a kept run", header + "x\nx\n{Esc}\n", 0, ""},
      {"a key script", "x\nx\n{Esc}\n", 0, ""},
      {"the first line twice", header + header + "x\nx\n{Esc}\n", 2,
       " line 2: {kept run} stands only on a line of its own, the first of a file or text"},
      {"the first line with a key", std::string(kept_run_header) + " x\nx\n{Esc}\n", 2,
       " line 1: {kept run} stands only on a line of its own, the first of a file or text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(work / "run.keys", std::ios::binary) << row.script;
    Launch how;
    how.args = {program("torval-quine-headless"), "--keys-file", (work / "run.keys").string()};
    Outcome r = launch(how, work);
    expect_ending(r, row.status, {});
    if (row.said.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("VELMORINE Crossword"), std::string::npos) << "no exit page";
    } else {
      EXPECT_NE(r.err.find(quoted_path((work / "run.keys").string()) + row.said), std::string::npos) << r.err;
    }
  }
}

}  // namespace
