// The three programs' command lines from outside: --help, --version, the usage errors, the picture folders, and
// the README's commands run as they are written there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_runner.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string program_path(const std::string& program) {
  return std::string(TQ_BINARY_DIR) + (program == "torval-quine" ? "/src/host/window/" : "/src/host/") + program;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tq-command-line-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs a shell command in dir/work, with no display to open a window on.
  Result run(const std::string& command) {
    return run_command("cd " + quoted((dir / "work").string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                           "SDL_VIDEODRIVER= sh -c " + quoted(command) + " </dev/null",
                       dir / "out.txt", dir / "err.txt");
  }
  fs::path dir;
};

const char* const programs[] = {"torval-quine", "torval-quine-headless", "torval-quine-draw"};

}  // namespace

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  struct Case {
    const char* program;
    const char* what;  // a word that only this program's help has
  };
  const Case cases[] = {{"torval-quine", "F11"}, {"torval-quine-headless", "--keys-file"},
                        {"torval-quine-draw", "SCRIPT-FILE"}};
  for (const Case& c : cases) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(c.program) + " " + help);
      Result r = run(quoted(program_path(c.program)) + " " + help);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("The Canadian TORVAL-QUINE"), std::string::npos);
      EXPECT_NE(r.out.find("Usage: " + std::string(c.program) + " "), std::string::npos);
      EXPECT_NE(r.out.find("--version"), std::string::npos);
      EXPECT_NE(r.out.find("Exit status:"), std::string::npos);
      EXPECT_NE(r.out.find(c.what), std::string::npos);
    }
    SCOPED_TRACE(std::string(c.program) + " --version");
    Result r = run(quoted(program_path(c.program)) + " --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(c.program) + " " + TQ_PROJECT_VERSION + "\n");
    EXPECT_EQ(r.err, "");
  }
  // The window's help names the magazine's keys of every section.
  Result window = run(quoted(program_path("torval-quine")) + " --help");
  for (const char* key : {"Esc", "index page", "crossnumber", "crossword", "Q leaves", "0 leaves", "Alt+Enter"})
    EXPECT_NE(window.out.find(key), std::string::npos) << key;
}

TEST_F(CommandLine, BadOptionsNameTheirArgumentInOneLineThenTheUsageWithStatusTwo) {
  std::ofstream(dir / "work" / "script.draw") << "plot_point 1,1\n";
  struct Case {
    const char* program;
    const char* args;
    const char* named;  // what the first line must name
  };
  const Case cases[] = {
      {"torval-quine", "--frobnicate", "--frobnicate"},
      {"torval-quine", "extra", "extra"},
      {"torval-quine", "--scale bilinear", "bilinear"},
      {"torval-quine", "--scale", "--scale"},
      {"torval-quine", "--aspect 16:9", "16:9"},
      {"torval-quine-headless", "--frobnicate --keys x", "--frobnicate"},
      {"torval-quine-headless", "--keys", "--keys"},
      {"torval-quine-headless", "--keys x --shots", "--shots"},
      {"torval-quine-headless", "--keys x --num-lock maybe", "--num-lock"},
      {"torval-quine-headless", "--keys x stray", "stray"},
      {"torval-quine-headless", "", "--keys"},
      {"torval-quine-headless", "--keys-file missing.keys", "missing.keys"},
      {"torval-quine-draw", "--frobnicate script.draw", "--frobnicate"},
      {"torval-quine-draw", "script.draw --shots", "--shots"},
      {"torval-quine-draw", "script.draw another.draw", "another.draw"},
      {"torval-quine-draw", "", "SCRIPT-FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    Result r = run(quoted(program_path(c.program)) + " " + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind(std::string(c.program) + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("Usage: " + std::string(c.program) + " ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("--help"), std::string::npos) << lines[1];
  }
  EXPECT_FALSE(fs::exists(dir / "work" / "final.png"));
}

TEST_F(CommandLine, RunnerAndConsoleMakeTheirPictureFolder) {
  Result headless = run(quoted(program_path("torval-quine-headless")) + " --keys '{shot title} x x {Esc}' --shots a/b");
  EXPECT_EQ(headless.status, 0) << headless.err;
  EXPECT_TRUE(fs::exists(dir / "work" / "a" / "b" / "title.png"));
  EXPECT_TRUE(fs::exists(dir / "work" / "a" / "b" / "final.png"));

  Result draw = run("echo 'shot p' | " + quoted(program_path("torval-quine-draw")) + " - --shots c/d");
  EXPECT_EQ(draw.status, 0) << draw.err;
  EXPECT_TRUE(fs::exists(dir / "work" / "c" / "d" / "p.png"));

  // A picture folder that cannot be made stops the run before it starts.
  std::ofstream(dir / "work" / "plain") << "a file";
  Result blocked = run(quoted(program_path("torval-quine-headless")) + " --keys '{shot title}' --shots plain/x");
  EXPECT_EQ(blocked.status, 2);
  EXPECT_NE(blocked.err.find("plain/x"), std::string::npos) << blocked.err;
}

TEST_F(CommandLine, KeyScriptsAndKeyFilesJoinInTheOrderGiven) {
  // The shot stands between the two --keys: taken in order it pictures the index page; out of order (after the
  // Esc that ends the run) it would never be taken.
  std::ofstream(dir / "work" / "middle.keys") << "{shot middle}";
  Result r = run(quoted(program_path("torval-quine-headless")) +
                 " --keys 'x x' --keys-file middle.keys --keys '{Esc}' --shots shots");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "work" / "shots" / "middle.png"));
  std::string json = slurp(dir / "work" / "shots" / "middle.json");
  EXPECT_NE(json.find("\"mode\": 12"), std::string::npos);
}

// Every command of the README's shell blocks that runs one of the programs, run as written from a fresh folder
// with the build's programs in place of build/<preset>/. The window's own command waits for a reader and is left
// to the window tests; the others must end with status 0.
TEST_F(CommandLine, ReadmeCommandsRunAsWritten) {
  std::vector<std::string> commands;
  bool in_shell_block = false;
  for (const std::string& line : lines_of(slurp(fs::path(TQ_SOURCE_DIR) / "README.md"))) {
    if (line.rfind("```", 0) == 0) {
      in_shell_block = !in_shell_block && line == "```sh";
      continue;
    }
    if (in_shell_block && line.find("src/host/") != std::string::npos) commands.push_back(line);
  }
  ASSERT_FALSE(commands.empty());
  const std::regex build_dir("build/[A-Za-z0-9_-]+/");
  int run_count = 0;
  for (const std::string& written : commands) {
    SCOPED_TRACE(written);
    std::string command = std::regex_replace(written, build_dir, std::string(TQ_BINARY_DIR) + "/");
    size_t comment = command.find("  #");
    std::string bare = comment == std::string::npos ? command : command.substr(0, comment);
    while (!bare.empty() && bare.back() == ' ') bare.pop_back();
    if (bare == program_path("torval-quine")) continue;
    Result r = run(command);
    EXPECT_EQ(r.status, 0) << r.err;
    ++run_count;
  }
  EXPECT_GT(run_count, 0);
}
