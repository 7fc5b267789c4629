// The three programs' command lines from outside: --help, --version, the usage errors, the picture folders, and
// the README's commands run as they are written there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// A command as a trace line shows it: its control bytes written out.
std::string quoted_input_for_trace(const std::string& command) {
  std::string shown;
  for (char c : command) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown.size() > 200 ? shown.substr(0, 200) + "..." : shown;
}

// Words of the parser's own that a person would not write: none may reach the help or a message.
const char* const parser_words[] = {"TEXT",        "REQUIRED",    "Positionals", ":{",           "Needs:",
                                    "Excludes:",   "Env:",        "[Option",     "not expected", "required",
                                    "not in {",    "Expected",    "At least",    "At Most",      "Could not convert",
                                    "ParseError",  "disallowed",  "ExtrasError", "OptionError",  "INT "};

// The columns of a line: its characters, UTF-8 continuation bytes not counted.
size_t columns(const std::string& line) {
  size_t n = 0;
  for (char c : line) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

// The statuses that a help's "Exit status:" section lists ("  3  the key script ran out").
std::vector<int> statuses_listed(const std::string& help) {
  std::vector<int> statuses;
  size_t at = help.find("\nExit status:\n");
  if (at == std::string::npos) return statuses;
  static const std::regex row("^  ([0-9])  \\S.*");
  std::smatch match;
  for (const std::string& line : lines_of(help.substr(at + 14)))
    if (std::regex_match(line, match, row)) statuses.push_back(std::stoi(match[1]));
  return statuses;
}

// The statuses of the README's table of exit statuses ("| 3 | ..." after "| status | meaning |").
std::vector<int> readme_statuses() {
  std::vector<int> statuses;
  bool in_table = false;
  static const std::regex row("^\\| ([0-9]) \\|.*");
  std::smatch match;
  for (const std::string& line : lines_of(slurp(fs::path(TQ_SOURCE_DIR) / "README.md"))) {
    if (line.rfind("| status | meaning |", 0) == 0) in_table = true;
    if (in_table && line.empty()) break;
    if (in_table && std::regex_match(line, match, row)) statuses.push_back(std::stoi(match[1]));
  }
  return statuses;
}

bool lists(const std::vector<int>& statuses, int status) {
  return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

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

TEST_F(CommandLine, HelpIsLaidOutInOurOwnWordsWithinAHundredColumns) {
  struct Case {
    const char* program;
    std::vector<std::string> entries;  // option lines as they must start, the values written as a person would
  };
  const Case cases[] = {
      {"torval-quine", {"  -h, --help  ", "  --terminal  ", "  --scale sharp|whole  ", "  --aspect 4:3|square  "}},
      {"torval-quine-headless",
       {"  --keys SCRIPT  ", "  --keys-file FILE  ", "  --shots DIR  ", "  --num-lock on|off  ", "  --caps-lock on|off  "}},
      {"torval-quine-draw", {"  SCRIPT-FILE  ", "  --shots DIR  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Result r = run(quoted(program_path(c.program)) + " --help");
    ASSERT_EQ(r.status, 0);
    for (const char* section : {"\nUsage: ", "\nOptions:\n", "\nExit status:\n"})
      EXPECT_NE(r.out.find(section), std::string::npos) << section;
    for (const char* word : parser_words) EXPECT_EQ(r.out.find(word), std::string::npos) << word;
    std::vector<std::string> lines = lines_of(r.out);
    for (const std::string& entry : c.entries) {
      bool found = false;
      for (const std::string& line : lines) found = found || line.rfind(entry, 0) == 0;
      EXPECT_TRUE(found) << "no line starts with \"" << entry << "\"\n" << r.out;
    }
    for (const std::string& line : lines) EXPECT_LE(columns(line), 100u) << line;
    EXPECT_FALSE(statuses_listed(r.out).empty());
  }
}

// Each status that the README's table names is listed in some program's help, and each ending of a program
// (driven here) has its status listed in that program's own help.
TEST_F(CommandLine, EveryExitStatusIsListedInTheHelpOfTheProgramThatEndsWithIt) {
  std::vector<int> readme = readme_statuses();
  ASSERT_FALSE(readme.empty());
  std::vector<int> all_helps;
  for (const char* program : programs) {
    std::vector<int> listed = statuses_listed(run(quoted(program_path(program)) + " --help").out);
    for (int status : listed) {
      EXPECT_TRUE(lists(readme, status)) << program << " lists status " << status << ", which the README does not";
      all_helps.push_back(status);
    }
  }
  for (int status : readme) EXPECT_TRUE(lists(all_helps, status)) << "status " << status << " is in no help";

  std::ofstream(dir / "work" / "bad.draw") << "frobnicate\n";
  std::ofstream(dir / "work" / "good.draw") << "text_cursor_row\n";
  struct Ending {
    const char* program;
    const char* args;
    int status;
  };
  const Ending endings[] = {
      {"torval-quine", "", 1},  // no display, no terminal
      {"torval-quine", "--frobnicate", 2},
      {"torval-quine-headless", "--keys 'x x {Esc}'", 0},
      {"torval-quine-headless", "--keys 'x x {Esc}' >/dev/full", 4},
      {"torval-quine-headless", "--keys x", 3},
      {"torval-quine-headless", "--keys '{Bogus}'", 2},
      {"torval-quine-draw", "good.draw", 0},
      {"torval-quine-draw", "bad.draw", 2},
      {"torval-quine-draw", "good.draw >/dev/full", 4},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(std::string(e.program) + " " + e.args);
    Result r = run(quoted(program_path(e.program)) + " " + e.args);
    EXPECT_EQ(r.status, e.status) << r.err;
    EXPECT_TRUE(lists(statuses_listed(run(quoted(program_path(e.program)) + " --help").out), r.status));
  }
}

// With neither a display nor a terminal (a batch job, a pipe), the window program says both are missing in one
// line, and what to do instead: a terminal, or the headless runner.
TEST_F(CommandLine, WithNeitherADisplayNorATerminalTheMagazineSaysWhatIsMissingAndWhatRunsInstead) {
  Result r = run(quoted(program_path("torval-quine")) + " </dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  for (const char* said : {"torval-quine: no display to open a window on", "not a terminal", "in a terminal",
                           "torval-quine-headless"})
    EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
}

TEST_F(CommandLine, BadOptionsAreNamedInOnePlainSentenceThenTheUsageWithStatusTwo) {
  std::ofstream(dir / "work" / "script.draw") << "plot_point 1,1\n";
  const std::string escape = "\x1b[2J", title = "\x1b]0;x\x07", long_name = "/proc/" + std::string(5000, 'a');
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string sentence;  // the first line, after "PROGRAM: "; a prefix of it when it ends in "…"
  };
  const Case cases[] = {
      {"torval-quine", {"--frobnicate"}, "there is no option \"--frobnicate\""},
      {"torval-quine", {"extra"}, "only options are taken, not \"extra\""},
      {"torval-quine", {"--scale", "bilinear"}, "--scale takes sharp or whole, not \"bilinear\""},
      {"torval-quine", {"--scale"}, "--scale takes sharp or whole"},
      {"torval-quine", {"--aspect", "16:9"}, "--aspect takes 4:3 or square, not \"16:9\""},
      {"torval-quine", {"--terminal=maybe"}, "--terminal takes no value"},
      {"torval-quine", {"--scale", escape}, "--scale takes sharp or whole, not \"\\x1b[2J\""},
      {"torval-quine", {"--bogus" + escape}, "there is no option \"--bogus\\x1b[2J\""},
      {"torval-quine-headless", {"--frobnicate", "--keys", "x"}, "there is no option \"--frobnicate\""},
      {"torval-quine-headless", {"--keys"}, "--keys takes a key script such as 'x x {Esc}'"},
      {"torval-quine-headless", {"--keys", "x", "--shots"}, "--shots takes the name of a folder"},
      {"torval-quine-headless", {"--keys", "x", "--num-lock", "maybe"}, "--num-lock takes on or off, not \"maybe\""},
      {"torval-quine-headless", {"--keys", "x", "--num-lock", escape}, "--num-lock takes on or off, not \"\\x1b[2J\""},
      {"torval-quine-headless", {"--keys", "x", "--bogus" + escape}, "there is no option \"--bogus\\x1b[2J\""},
      {"torval-quine-headless", {"--keys", "x", "stray"}, "only options are taken, not \"stray\""},
      {"torval-quine-headless", {}, "keys to press are needed: --keys SCRIPT or --keys-file FILE"},
      {"torval-quine-headless", {"--keys-file", "missing.keys"}, "cannot read missing.keys: No such file or directory"},
      {"torval-quine-headless", {"--keys", "x", "--shots", "/proc/" + title},
       "cannot make the picture folder \"/proc/\\x1b]0;x\\x07\": No such file or directory"},
      {"torval-quine-headless", {"--keys", "x", "--shots", long_name},
       "cannot make the picture folder \"/proc/" + std::string(54, 'a') + "…"},
      {"torval-quine-draw", {"--frobnicate", "script.draw"}, "there is no option \"--frobnicate\""},
      {"torval-quine-draw", {"script.draw", "--shots"}, "--shots takes the name of a folder"},
      {"torval-quine-draw", {"script.draw", "another.draw"},
       "one SCRIPT-FILE is taken, and \"another.draw\" is one too many"},
      {"torval-quine-draw", {}, "a SCRIPT-FILE is needed (- reads it from standard input)"},
      {"torval-quine-draw", {"script.draw", "--shots", "/proc/" + title},
       "cannot make the picture folder \"/proc/\\x1b]0;x\\x07\": No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string command = quoted(program_path(c.program));
    for (const std::string& arg : c.args) command += " " + quoted(arg);
    SCOPED_TRACE(std::string(c.program) + " " + quoted_input_for_trace(command));
    Result r = run(command);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    std::string expected = std::string(c.program) + ": " + c.sentence;
    const std::string cut = "…";
    if (expected.size() >= cut.size() && expected.compare(expected.size() - cut.size(), cut.size(), cut) == 0) {
      EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0];
    } else {
      EXPECT_EQ(lines[0], expected);
    }
    EXPECT_EQ(lines[1].rfind("Usage: " + std::string(c.program) + " ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("--help"), std::string::npos) << lines[1];
    for (const char* word : parser_words) EXPECT_EQ(r.err.find(word), std::string::npos) << word;
    // Nothing from outside reaches the terminal as a control byte, and nothing from outside makes it long.
    for (char byte : r.err) EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f));
    EXPECT_LT(r.err.size(), 300u);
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
