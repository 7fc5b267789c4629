// No function of the source over 60 lines without a written reason: scripts/function-lengths.sh finds the long
// functions (universal-ctags gives their bounds), and each must carry a comment line "// Kept whole: REASON" in
// the comment just above it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int longest_function = 60;

const fs::path source_dir = TQ_SOURCE_DIR;

struct LongFunction {
  int length;
  std::string file;  // relative to the repository
  int line;          // the line that names it
  std::string name;  // with its class
};

struct ScriptRun {
  int status = -1;
  std::string output;
};

// Runs scripts/function-lengths.sh with `arguments` (already quoted for the shell); its standard output and exit
// status.
ScriptRun function_lengths(const std::string& arguments) {
  ScriptRun run;
  const std::string command = "'" + (source_dir / "scripts" / "function-lengths.sh").string() + "' " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The script's lines "LENGTH<TAB>FILE:START<TAB>NAME"; a line that cannot be read fails the test.
std::vector<LongFunction> read_long_functions(const std::string& output) {
  std::vector<LongFunction> found;
  std::istringstream in(output);
  for (std::string text; std::getline(in, text);) {
    const size_t tab = text.find('\t'), second_tab = text.find('\t', tab + 1);
    const size_t colon = text.rfind(':', second_tab);
    if (tab == std::string::npos || second_tab == std::string::npos || colon == std::string::npos || colon < tab) {
      ADD_FAILURE() << "an unreadable line of scripts/function-lengths.sh: " << text;
      continue;
    }
    found.push_back({std::stoi(text.substr(0, tab)), text.substr(tab + 1, colon - tab - 1),
                     std::stoi(text.substr(colon + 1, second_tab - colon - 1)), text.substr(second_tab + 1)});
  }
  return found;
}

std::vector<std::string> file_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The reason written for keeping the function named on line `line` (counted from 1) whole: the text after
// "// Kept whole:" on a line of the comment just above it (the comment lines right before it, and before any
// template line of its own). "" when there is none, or when the line gives no reason.
std::string kept_whole_reason(const std::vector<std::string>& lines, int line) {
  static const std::string marker = "// Kept whole:";
  int above = line - 2;  // the index of the line before
  while (above >= 0 && trimmed(lines[above]).rfind("template", 0) == 0) --above;
  for (; above >= 0; --above) {
    const std::string text = trimmed(lines[above]);
    if (text.rfind("//", 0) != 0) break;
    if (text.rfind(marker, 0) == 0) return trimmed(text.substr(marker.size()));
  }
  return "";
}

}  // namespace

TEST(FunctionLengths, NoFunctionOfTheSourceIsOverSixtyLinesWithoutAReason) {
  const ScriptRun run = function_lengths(std::to_string(longest_function));
  ASSERT_NE(run.status, 3) << "universal-ctags is missing: install it (scripts/setup.sh test), the check needs it";
  ASSERT_EQ(run.status, 0) << "scripts/function-lengths.sh failed";
  for (const LongFunction& f : read_long_functions(run.output)) {
    if (!kept_whole_reason(file_lines(source_dir / f.file), f.line).empty()) continue;
    ADD_FAILURE() << f.file << ":" << f.line << ": " << f.name << " is " << f.length << " lines, over "
                  << longest_function << ": make it steps, each a function named for its step, or write why it "
                  << "stays whole on a line \"// Kept whole: REASON\" of the comment just above it";
  }
}

// The script's own count, on a folder of functions of known lengths: the line that names a function to its
// closing brace, its class before its name, lambdas inside it, longest first.
TEST(FunctionLengths, ScriptCountsFromTheNameToTheClosingBrace) {
  const fs::path folder = fs::path(testing::TempDir()) / ("function_lengths_" + std::to_string(getpid()));
  fs::create_directories(folder / "room");
  auto function_of = [](const std::string& head, int length) {
    std::string text = head + " {\n";
    for (int i = 0; i < length - 2; ++i) text += "  auto step_" + std::to_string(i) + " = [] { return 1; };\n";
    return text + "}\n\n";
  };
  {
    std::ofstream out(folder / "room" / "sample.cpp");
    out << "namespace {\n\n"                                    // lines 1-2
        << function_of("int sixty()", 60)                       // lines 3-62
        << function_of("int sixty_one()", 61)                   // lines 64-124
        << "}  // namespace\n\n"                                // lines 126-127
        << "struct Holder {\n"                                  // line 128
        << function_of("  int seventy()", 70)                   // lines 129-198
        << "};\n";
  }
  const ScriptRun run = function_lengths("60 '" + folder.string() + "'");
  fs::remove_all(folder);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<LongFunction> found = read_long_functions(run.output);
  ASSERT_EQ(found.size(), 2u) << run.output;
  EXPECT_EQ(found[0].length, 70);
  EXPECT_EQ(found[0].line, 129);
  EXPECT_EQ(found[0].name, "Holder::seventy");
  EXPECT_EQ(found[1].length, 61);
  EXPECT_EQ(found[1].line, 64);
  EXPECT_EQ(found[1].name, "sixty_one");
  EXPECT_EQ(found[1].file, (folder / "room" / "sample.cpp").string());
}

TEST(FunctionLengths, ReasonIsReadFromTheCommentJustAbove) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // the function is named on the last line
    const char* reason;
  };
  const Case cases[] = {
      {"on the line above", {"// Kept whole: one hot loop", "void f() {"}, "one hot loop"},
      {"among the comment's lines",
       {"// What f does.", "// Kept whole:  the search is one loop ", "// More of it.", "void f() {"},
       "the search is one loop"},
      {"indented, above a template line", {"  // Kept whole: a table", "  template <typename T>", "  void f() {"},
       "a table"},
      {"no comment", {"int x;", "void f() {"}, ""},
      {"a blank line between", {"// Kept whole: a reason", "", "void f() {"}, ""},
      {"code between", {"// Kept whole: a reason", "int x;", "void f() {"}, ""},
      {"no reason given", {"// Kept whole:", "void f() {"}, ""},
      {"the words elsewhere in the line", {"// Not kept whole: a reason", "void f() {"}, ""},
      {"the first line of the file", {"void f() {"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kept_whole_reason(c.lines, static_cast<int>(c.lines.size())), c.reason);
  }
}
