// What the programs read and how they speak of it: scripts a line at a time with a limit, from a file or a
// text; input made safe to print in a message; and the one line that says what escaped a program's main.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "host/common/guarded_main.h"
#include "host/common/line_reader.h"
#include "host/common/quoting.h"

namespace fs = std::filesystem;

// Controls, bytes that form no valid character and the direction marks become one \x escape a
// byte; other valid UTF-8 passes as it is. The backslash is doubled to keep the two apart: the
// four typed characters \x1b come out as \\x1b, a real escape byte as \x1b.
TEST(QuotedInput, ControlAndStrayBytesAreEscapedAndLongQuotesCut) {
  struct Row {
    const char* name;
    // The limit of 60 counts characters of the input, before escaping: 30 letters and 40 escape
    // bytes are 70 characters, so 30 letters and 30 escapes stay, 150 bytes before the ellipsis.
    std::string input, quoted;
  } rows[] = {
      {"plain text", "draw_line", "draw_line"},
      {"UTF-8 stays", "caf\xc3\xa9 \xe2\x96\x91", "caf\xc3\xa9 \xe2\x96\x91"},
      {"escape sequence", "\x1b]0;t\x07\x1b[2J", "\\x1b]0;t\\x07\\x1b[2J"},
      {"DEL and a tab", "a\x7f\tb", "a\\x7f\\x09b"},
      {"a C1 control in UTF-8", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"stray and cut-off bytes", "\xff\xfe x \xe2\x96", "\\xff\\xfe x \\xe2\\x96"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"the backslash", "a\\x1b", "a\\\\x1b"},
      {"a right-to-left override", "run\xe2\x80\xaesyek.exe", "run\\xe2\\x80\\xaesyek.exe"},
      {"the marks, embeddings and isolates", "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"
       "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
       "\\xd8\\x9c\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"
       "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
      {"their neighbours stay", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b",
       "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b"},
      {"a NUL", std::string("a\0b", 3), "a\\x00b"},
      {"60 characters are not cut", std::string(60, 'w'), std::string(60, 'w')},
      {"61 are", std::string(61, 'w'), std::string(60, 'w') + "…"},
      {"characters, not bytes", std::string(30, 'w') + std::string(40, '\x1b'),
       std::string(30, 'w') + [] { std::string s; for (int i = 0; i < 30; ++i) s += "\\x1b"; return s; }() + "…"},
      {"a million bytes", std::string(1000000, '\x1b'),
       [] { std::string s; for (int i = 0; i < 60; ++i) s += "\\x1b"; return s + "…"; }()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quoted_input(row.input), row.quoted);
  }
}

// A long path keeps its start and its end, the file's name, and is cut in the middle; it is made safe to print as
// any input is.
TEST(QuotedPath, ALongPathIsCutInTheMiddleAndKeepsItsFileName) {
  // 13 characters, 80 and a slash make 94, so a path in this folder is over the limit of 60 before
  // its file name is added.
  const std::string folder = "/home/reader/" + std::string(80, 'f') + "/";
  struct Row {
    const char* name;
    // A cut path comes to 60 characters: the first 20, the ellipsis and the last 39. For
    // my-run.keys in the long folder the head is the 13 of "/home/reader/" and 7 more, the tail 27
    // letters and the 12 of "/my-run.keys". Lengths are taken before escaping, so an escape byte
    // counts as one.
    std::string path, quoted;
  } rows[] = {
      {"a short path", "/home/reader/run.keys", "/home/reader/run.keys"},
      {"60 characters are not cut", std::string(50, 'p') + "/run.keys/", std::string(50, 'p') + "/run.keys/"},
      {"61 are, in the middle", std::string(52, 'p') + "/run.keys",
       std::string(20, 'p') + "…" + std::string(30, 'p') + "/run.keys"},
      {"a long folder", folder + "my-run.keys", "/home/reader/fffffff…" + std::string(27, 'f') + "/my-run.keys"},
      {"a control in the name", folder + "\x1b[2J.keys",
       "/home/reader/fffffff…" + std::string(29, 'f') + "/\\x1b[2J.keys"},
      {"characters, not bytes", "/home/r\xc3\xa9\x1b" + std::string(60, 'f') + "/k.keys",
       "/home/r\xc3\xa9\\x1bfffffffffff…" + std::string(32, 'f') + "/k.keys"},
      {"an override in the name", "/tmp/\xe2\x80\xaesyek.nur", "/tmp/\\xe2\\x80\\xaesyek.nur"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quoted_path(row.path), row.quoted);
  }
}

TEST(JsonString, QuotesBackslashesAndControlsAreEscapedAndTheRestPassesAsItIs) {
  struct Row {
    const char* name;
    std::string text, json;
  } rows[] = {
      {"plain", "Yellow ride to school", "\"Yellow ride to school\""},
      {"quotes and a backslash", "\"Tag, you're ___!\" \\", "\"\\\"Tag, you're ___!\\\" \\\\\""},
      {"controls", std::string("a\nb\x1b\x01", 5) + std::string(1, '\0'), "\"a\\u000ab\\u001b\\u0001\\u0000\""},
      {"UTF-8 and DEL pass", "caf\xc3\xa9 \xe2\x98\xba\x7f", "\"caf\xc3\xa9 \xe2\x98\xba\x7f\""},
      {"empty", "", "\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(json_string(row.text), row.json);
  }
}

namespace {

// Every line the reader gives, and its error at the end.
std::vector<std::string> lines_of(LineReader& reader, std::string& error) {
  std::vector<std::string> lines;
  for (std::string line; reader.next(line);) lines.push_back(line);
  // next() gives false at the end of the input and at a failure alike, so the error is read after
  // the loop to tell them apart.
  error = reader.error();
  return lines;
}

}  // namespace

TEST(LineReader, FilesAndTextsGiveTheSameLinesUpToTheLimit) {
  // Built from the constant, while the expected errors spell out 1048576: a change of
  // longest_script_line has to reach those rows too.
  const std::string at_limit(longest_script_line, 'k');
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::string error;  // the end of the error, "" for none
  } rows[] = {
      {"lines and a last one without its end", "a\nbb\n\nccc", {"a", "bb", "", "ccc"}, ""},
      {"an empty input", "", {}, ""},
      {"a line at the limit", "x\n" + at_limit + "\ny", {"x", at_limit, "y"}, ""},
      {"a last line at the limit", at_limit, {at_limit}, ""},
      {"a line one byte over", "x\n" + at_limit + "k\ny\n", {"x"}, "line 2 is longer than 1048576 bytes"},
      {"a last line one byte over", at_limit + "k", {}, "line 1 is longer than 1048576 bytes"},
      {"lines across the read buffer", std::string(70000, 'a') + "\n" + std::string(70000, 'b') + "\n",
       {std::string(70000, 'a'), std::string(70000, 'b')}, ""},
  };
  fs::path file = fs::temp_directory_path() / ("tq-line-reader-" + std::to_string(::getpid()));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before open() reads it; the next row's stream empties the file first.
    std::ofstream(file, std::ios::binary) << row.text;
    LineReader from_text(row.text);
    LineReader from_file = LineReader::open(file.string());
    for (LineReader* reader : {&from_text, &from_file}) {
      std::string error;
      EXPECT_EQ(lines_of(*reader, error), row.lines);
      // The size is tested first: with an error shorter than the expected end the subtraction
      // would wrap round and compare would throw. What stands before that end, such as a file's
      // name, is not compared.
      EXPECT_EQ(error.size() >= row.error.size() && error.compare(error.size() - row.error.size(), row.error.size(),
                                                                   row.error) == 0, true) << error;
      // An empty expected error is the end of every string, so the check above lets any error
      // pass; this one catches an error where none is expected.
      EXPECT_EQ(error.empty(), row.error.empty()) << error;
    }
  }
  fs::remove(file);
}

TEST(LineReader, WhatCannotBeReadIsNamedWithTheReason) {
  std::string error;
  // open() gives back a reader even for what it cannot read: the failure shows as no lines and a
  // text in error().
  LineReader folder = LineReader::open(fs::temp_directory_path().string());
  EXPECT_TRUE(lines_of(folder, error).empty());
  EXPECT_EQ(error, "cannot read " + fs::temp_directory_path().string() + ": Is a directory");
  LineReader missing = LineReader::open("/no/such/\x1b[2Jscript");
  EXPECT_TRUE(lines_of(missing, error).empty());
  EXPECT_EQ(error, "cannot read /no/such/\\x1b[2Jscript: No such file or directory");
}

// A returned status passes through with nothing printed, and a thrown value becomes status 1. The
// text of a runtime_error is escaped before it is printed; a thrown int has no text, so a fixed
// sentence stands in.
TEST(GuardedMain, WhatEscapesIsSaidInOneLineWithStatusOne) {
  struct Row {
    const char* name;
    std::function<int()> body;
    int status;
    std::string message;
  } rows[] = {
      {"a status", [] { return 3; }, 3, ""},
      {"memory running out", []() -> int { throw std::bad_alloc(); }, 1, "prog: out of memory\n"},
      {"a failure with its reason", []() -> int { throw std::runtime_error("the \x1b[2J disk"); }, 1,
       "prog: the \\x1b[2J disk\n"},
      {"anything else", []() -> int { throw 7; }, 1, "prog: stopped by an unexpected failure\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(guarded_main("prog", row.body), row.status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.message);
  }
}
