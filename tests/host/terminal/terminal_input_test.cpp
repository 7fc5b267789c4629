// What the terminal sends: the filter that keeps its answers apart from the reader's keys, and torval-quine
// --terminal in a pseudo-terminal that plays a terminal: its answers (prompt, late, cut short, absurd, none) at
// the start and at random moments later, bursts of typing waiting at the start, terminals that lie about their
// cells, and a terminal whose description is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/attack_support.h"
#include "host/desktop_harness.h"
#include "host/common/key_script.h"
#include "host/terminal/terminal_input.h"
#include "support/key_script_groups.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ---- The filter ------------------------------------------------------------------------------------------------

TEST(AnswerFilter, AnswersWhenceverTheyComeAreNeverKeysAndTheKeysAroundThemStayInOrder) {
  struct Burst {
    std::string bytes;
    int after_ms;  // since the burst before
  };
  struct Case {
    const char* name;
    std::vector<Burst> bursts;
    std::string keys, answers;
  };
  const std::string xterm = "\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const Case cases[] = {
      {"xterm as it comes, with keys before, between and after its answers", {{"x" + xterm + "5\x1b[A", 0}},
       "x5\x1b[A", xterm},
      {"kitty's OK and a cell size", {{"\x1b_Gi=31;OK\x1b\\q\x1b[6;20;10t", 0}}, "q", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t"},
      {"a window size with absurd numbers is an answer still", {{"\x1b[4;99999999999999999999;7t", 0}}, "",
       "\x1b[4;99999999999999999999;7t"},
      {"cut short at a burst's end, then a key later", {{"\x1b[?62;4", 0}, {"x", 1000}}, "x", ""},
      {"cut short, then a key soon after: the key is no part of it", {{"\x1b[?62;4", 0}, {"x", 20}}, "x", ""},
      {"cut apart by a slow link", {{"\x1b[?6", 0}, {"2;4c", 200}}, "", "\x1b[?62;4c"},
      {"cut apart right after its CSI", {{"a\x1b[", 0}, {"?62;4cb", 10}}, "ab", "\x1b[?62;4c"},
      {"cut apart right after its Esc", {{"\x1b", 0}, {"[?62;4c", 10}}, "", "\x1b[?62;4c"},
      {"a cell size cut short", {{"\x1b[6;20", 0}, {"k", 1000}}, "k", ""},
      {"kitty's reply cut short", {{"\x1b_Gi=31;O", 0}, {"q", 1000}}, "q", ""},
      {"kitty's reply cut by another answer", {{"\x1b_Gi=31;O\x1b[?62;c", 0}}, "", "\x1b[?62;c"},
      {"Alt+_ and the keys after it, in one burst and in the next", {{"\x1b_x", 0}, {"\x1b_", 50}, {"yz", 10}},
       "\x1b_x\x1b_yz", ""},
      {"Alt+_ before Esc and Enter", {{"\x1b_\x1b\r", 0}}, "\x1b_\x1b\r", ""},
      {"a lone Esc is the Esc key", {{"\x1b", 0}, {"x", 100}}, "\x1bx", ""},
      {"Esc and a key in one burst, and Esc twice", {{"\x1bx\x1b\x1b", 0}}, "\x1bx\x1b\x1b", ""},
      {"function keys pass whole", {{"\x1b[A\x1b[15~\x1bOP\x1b[1;5C\x1b[H", 0}}, "\x1b[A\x1b[15~\x1bOP\x1b[1;5C\x1b[H",
       ""},
      {"a key's sequence cut apart by a slow link", {{"\x1b[1;5", 0}, {"C", 5}}, "\x1b[1;5C", ""},
      {"an answer cut off by Enter", {{"\x1b[?62\r", 0}}, "\r", ""},
      {"an answer far too long is dropped whole", {{"\x1b[?" + std::string(5000, '1') + "cz", 0}}, "z", ""},
      {"answers in every part of a flood of keys", {{std::string(300, 'k') + xterm + std::string(300, 'k'), 0}},
       std::string(600, 'k'), xterm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerFilter filter;
    FilteredInput out;
    long long now = 1000;
    for (const Burst& burst : c.bursts) {
      now += burst.after_ms;
      release_held_input(filter, now, out);  // as the reader does when it wakes
      filter_terminal_input(filter, burst.bytes, now, out);
    }
    release_held_input(filter, now + 10000, out);
    EXPECT_EQ(out.keys, c.keys);
    EXPECT_EQ(out.answers, c.answers);
    EXPECT_EQ(held_input_wait_ms(filter, now), -1);
  }
}

TEST(AnswerFilter, ALoneEscWaitsBrieflyASequenceBegunLongerAndTheDeviceAttributesEndTheAnswers) {
  AnswerFilter filter;
  FilteredInput out;
  filter_terminal_input(filter, "\x1b", 100, out);
  EXPECT_EQ(held_input_wait_ms(filter, 100), lone_escape_hold_ms);
  release_held_input(filter, 100 + lone_escape_hold_ms - 1, out);
  EXPECT_EQ(out.keys, "");
  release_held_input(filter, 100 + lone_escape_hold_ms, out);
  EXPECT_EQ(out.keys, "\x1b");
  filter_terminal_input(filter, "\x1b[?6", 200, out);
  EXPECT_EQ(held_input_wait_ms(filter, 210), sequence_hold_ms - 10);
  EXPECT_GT(sequence_hold_ms, lone_escape_hold_ms);
  EXPECT_TRUE(holds_device_attributes("\x1b[6;13;6t\x1b[?62;4c"));
  EXPECT_FALSE(holds_device_attributes("\x1b[?2;3S\x1b[6;13;6t"));
  EXPECT_FALSE(holds_device_attributes("\x1b_Gi=31;OK\x1b\\"));
}

// A read may end inside a character: its first bytes wait for the rest (as briefly as a lone Esc), so that the keys
// handed to ncurses never end in half a character, which ncurses drops and after which, in a long paste, it takes
// no more keys at all.
TEST(AnswerFilter, ACharacterCutApartByAReadReachesTheKeysWhole) {
  struct Step {
    std::string burst;  // "" : only the time passes
    int after_ms;
    std::string keys;  // the keys so far
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"two bytes", {{"a\xc3", 0, "a"}, {"\xa9" "b", 5, "a\xc3\xa9" "b"}}},
      {"four bytes over three reads", {{"\xf0\x9d", 0, ""}, {"\x84", 5, ""}, {"\x9e", 5, "\xf0\x9d\x84\x9e"}}},
      {"with Alt", {{"\x1b\xc3", 0, "\x1b"}, {"\xa9", 5, "\x1b\xc3\xa9"}}},
      {"a stray first byte is handed on once its time is up",
       {{"\xe9", 0, ""}, {"", lone_escape_hold_ms - 1, ""}, {"", 1, "\xe9"}}},
      {"a first byte that another key ends", {{"\xe9" "a\xc3\x1b[A", 0, "\xe9" "a\xc3\x1b[A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerFilter filter;
    FilteredInput out;
    long long now = 1000;
    for (const Step& step : c.steps) {
      now += step.after_ms;
      release_held_input(filter, now, out);
      if (!step.burst.empty()) filter_terminal_input(filter, step.burst, now, out);
      EXPECT_EQ(out.keys, step.keys) << "at " << now;
    }
  }
}

// The keys are handed to ncurses a piece at a time: every piece ends where a key ends, whatever the keys, so that
// a full pipe never leaves half an arrow key (read as Esc, [ and a letter) or half a character (dropped).
TEST(KeyFeed, EveryPieceEndsWhereAKeyEnds) {
  const char* const kinds[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e", "\x1b[A", "\x1b[15~",
                               "\x1bOP", "\x1bx", "\x1b\x1b[A", "\x1b[1;5C", "\r"};
  std::mt19937 random(7);
  for (size_t most : {size_t{4096}, size_t{16}, size_t{9}}) {
    SCOPED_TRACE("pieces of at most " + std::to_string(most));
    std::string keys;
    std::vector<bool> key_starts;
    for (int i = 0; i < 20000; ++i) {
      const std::string key = kinds[random() % (sizeof kinds / sizeof kinds[0])];
      key_starts.resize(keys.size() + key.size(), false);
      key_starts[keys.size()] = true;
      keys += key;
    }
    std::string_view rest = keys;
    while (!rest.empty()) {
      const size_t length = whole_keys_length(rest, most);
      ASSERT_GT(length, 0u);
      ASSERT_LE(length, most);
      rest.remove_prefix(length);
      const size_t at = keys.size() - rest.size();
      ASSERT_TRUE(rest.empty() || key_starts[at]) << "a piece ends inside the key at byte " << at;
    }
  }
  EXPECT_EQ(whole_keys_length("abc", 16), 3u);
  // Where nothing whole fits, the piece is as long as it may be (the keys go on, cut).
  EXPECT_EQ(whole_keys_length("\x1b[" + std::string(40, '1') + "~", 16), 16u);
}

TEST(TerminalReader, ReadsAFloodWithoutBlockingAndSeesTheEndOfItsInput) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string flood(60000, 'a');
  ASSERT_EQ(write(ends[1], flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
  TerminalReader reader;
  reader.in = ends[0];
  read_terminal_input(reader, 50000);  // at most 50,000 bytes at once
  EXPECT_EQ(reader.waiting.keys.size(), 50000u);
  read_terminal_input(reader);
  EXPECT_EQ(reader.waiting.keys, flood);
  EXPECT_FALSE(reader.lost);
  close(ends[1]);
  EXPECT_FALSE(wait_for_terminal_input(reader, -1, 1000));
  read_terminal_input(reader);
  EXPECT_TRUE(reader.lost);
  close(ends[0]);
}

// ---- The program in a pseudo-terminal that plays a terminal ------------------------------------------------------

// torval-quine --terminal run by sh in a pseudo-terminal of our own: the terminal's modes (stty -g) written
// before and after it, and its status. What it writes is gathered as it comes.
class PlayedTerminal {
 public:
  struct Size {
    int columns = 100, rows = 40, x_pixels = 0, y_pixels = 0;
  };
  // `before`: bytes typed before the program starts (they wait in the terminal's input).
  PlayedTerminal(const fs::path& dir, const std::string& term, const std::string& arguments, Size size,
                 const std::string& before = "", const std::string& prelude = "")
      : dir_(dir) {
    winsize window{};
    window.ws_col = static_cast<unsigned short>(size.columns), window.ws_row = static_cast<unsigned short>(size.rows);
    window.ws_xpixel = static_cast<unsigned short>(size.x_pixels);
    window.ws_ypixel = static_cast<unsigned short>(size.y_pixels);
    const std::string d = dir.string();
    // Traps run in the shell alone: the program starts with SIGINT and the others as they were.
    const std::string script = "trap : INT QUIT TERM HUP; " + prelude + "stty -g > '" + d + "/stty.before'; '" +
                               window_program + "' --terminal " + arguments + " 2> '" + d + "/err'; echo $? > '" + d +
                               "/status.tmp'; stty -g > '" + d + "/stty.after'; mv '" + d + "/status.tmp' '" + d +
                               "/status'";
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &window);
    if (pid == 0) {
      setenv("TERM", term.c_str(), 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("TMUX");
      unsetenv("LINES");
      unsetenv("COLUMNS");
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    shell_ = pid, master_ = master;
    if (!before.empty()) type(before);
    reader_ = std::thread([this] { gather(); });
  }
  ~PlayedTerminal() {
    if (shell_ > 0 && !ended()) kill(shell_, SIGKILL);
    if (program_ > 0) kill(program_, SIGKILL);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (shell_ > 0) waitpid(shell_, nullptr, 0);
    if (master_ >= 0) close(master_);
  }
  PlayedTerminal(const PlayedTerminal&) = delete;
  PlayedTerminal& operator=(const PlayedTerminal&) = delete;

  void type(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = write(master_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return;
      }
      at += static_cast<size_t>(n);
    }
  }
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Waits up to `seconds` for the program to have written `text` after `from` bytes; where it ends, or npos.
  size_t wait_for_output(const std::string& text, double seconds = 10, size_t from = 0) {
    auto end = Clock::now() + milliseconds(static_cast<int>(seconds * 1000));
    do {
      std::string out = output();
      size_t at = out.find(text, from);
      if (at != std::string::npos) return at + text.size();
      std::this_thread::sleep_for(milliseconds(10));
    } while (Clock::now() < end);
    return std::string::npos;
  }
  // Waits until the program has written nothing for `quiet_ms`, at most `seconds`.
  void wait_for_quiet(int quiet_ms = 300, double seconds = 10) {
    auto end = Clock::now() + milliseconds(static_cast<int>(seconds * 1000));
    size_t size = output().size();
    auto since = Clock::now();
    while (Clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(20));
      size_t now = output().size();
      if (now != size) size = now, since = Clock::now();
      else if (Clock::now() - since >= milliseconds(quiet_ms)) return;
    }
  }
  bool ended() const { return fs::exists(dir_ / "status"); }
  bool wait_for_end(double seconds = 10) {
    auto end = Clock::now() + milliseconds(static_cast<int>(seconds * 1000));
    while (!ended() && Clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
    return ended();
  }
  // The program's process (the shell's child), or -1.
  pid_t program() {
    for (int i = 0; i < 500 && program_ <= 0; ++i) {
      std::ifstream children("/proc/" + std::to_string(shell_) + "/task/" + std::to_string(shell_) + "/children");
      if (!(children >> program_)) program_ = -1, std::this_thread::sleep_for(milliseconds(10));
    }
    return program_;
  }
  std::string status() const { return file_text(dir_ / "status"); }
  std::string modes_before() const { return file_text(dir_ / "stty.before"); }
  std::string modes_after() const { return file_text(dir_ / "stty.after"); }
  std::string err() const { return file_text(dir_ / "err"); }

 private:
  void gather() {
    char buffer[8192];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;  // the terminal's far end is closed: the shell has ended
      }
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<size_t>(n));
    }
  }

  fs::path dir_;
  pid_t shell_ = -1, program_ = -1;
  int master_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string output_;
};

// Stops the program (`stop` types Ctrl+C or sends a signal, named `what`): it must end within 2 s, with status 0
// and the terminal's modes as they were before it started.
void ends_within_two_seconds(PlayedTerminal& terminal, const char* what, const std::function<void()>& stop) {
  const auto sent = Clock::now();
  stop();
  ASSERT_TRUE(terminal.wait_for_end(2)) << what << " not answered within 2 s";
  EXPECT_LT(Clock::now() - sent, milliseconds(2000));
  EXPECT_EQ(terminal.status(), "0\n") << terminal.err();
  EXPECT_EQ(terminal.modes_after(), terminal.modes_before());
}

// The device attributes' question, asked last.
const std::string attributes_question = "\x1b[c";

class PlayedTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(window_program.c_str(), X_OK) != 0) GTEST_SKIP() << "torval-quine is not built";
    dir = fs::temp_directory_path() / ("tq-played-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// What a terminal answers the program's questions, and when.
struct Answering {
  const char* name;
  std::string answer;   // sent once the questions are out, and again at random moments later
  int late_ms;          // how long after the questions it comes
  bool cut_short;       // whether it is a fragment (the keys after it wait out the time a fragment is held)
};

const Answering answerings[] = {
    {"xterm's no sixel", "\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 0, false},
    {"sixel", "\x1b[6;16;8t\x1b[4;640;800t\x1b[?2;0;800;624S\x1b[?63;1;2;4;6;9;15;16;22;28c", 0, false},
    {"kitty's OK", "\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[4;640;800t\x1b[?62;c", 0, false},
    {"late by 2 s", "\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 2000, false},
    {"cut short", "\x1b[?62;4", 0, true},
    {"absurd numbers", "\x1b[6;99999999;99999999t\x1b[4;4000000000;1t\x1b[?2;0;999999999;0S\x1b[?62;4;99999999999c", 0,
     false},
    {"none", "", 0, false},
};

void PrintTo(const Answering& row, std::ostream* out) { *out << row.name; }

class TerminalAnswersInARun : public PlayedTerminalTest, public ::testing::WithParamInterface<Answering> {};

// The reader's keys: one before the questions, one while they are out, then the crossword and letters typed at
// random moments among the terminal's answers, the crossword left and the run ended (Esc, which is not kept).
TEST_P(TerminalAnswersInARun, NoAnswerReachesTheMagazineOrTheKeptRunAndTheReadersKeysStayInOrder) {
  const Answering& a = GetParam();
  const fs::path save = dir / "run.keys";
  PlayedTerminal terminal(dir, "xterm-256color", "--resume '" + save.string() + "'", {100, 40, 800, 640}, "x");
  size_t asked = terminal.wait_for_output(attributes_question);
  ASSERT_NE(asked, std::string::npos) << terminal.err();
  terminal.type("x");
  std::this_thread::sleep_for(milliseconds(a.late_ms));
  terminal.type(a.answer);
  // A fragment's keys come after the time a fragment is held; others within it, to be taken apart from it.
  const int pause_ms = a.cut_short ? sequence_hold_ms + 300 : 100;
  std::this_thread::sleep_for(milliseconds(pause_ms));
  terminal.type("c");
  terminal.wait_for_quiet();
  std::mt19937 random(static_cast<unsigned>(a.late_ms + a.answer.size()));
  const std::string letters = "hello";
  for (char letter : letters) {
    std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(0, 150)(random)));
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
      case 0: terminal.type(std::string(1, letter)); break;
      case 1:  // the answer in the same burst as the key, before it
        terminal.type(a.cut_short ? std::string(1, letter) + a.answer : a.answer + letter);
        break;
      default:  // the answer on its own, between keys
        terminal.type(a.answer);
        std::this_thread::sleep_for(milliseconds(a.cut_short ? pause_ms : 30));
        terminal.type(std::string(1, letter));
    }
    if (a.cut_short) std::this_thread::sleep_for(milliseconds(pause_ms));
  }
  std::this_thread::sleep_for(milliseconds(200));
  terminal.type("0");
  std::this_thread::sleep_for(milliseconds(200));
  terminal.type("\x1b");
  ASSERT_TRUE(terminal.wait_for_end()) << terminal.err();
  EXPECT_EQ(terminal.status(), "0\n") << terminal.err();
  EXPECT_EQ(terminal.modes_after(), terminal.modes_before());
  // The program says nothing but the kept run's notices, which name its file (a sanitizer's summary of suppressed
  // leaks in the libraries may follow).
  std::string said;
  std::istringstream lines(terminal.err());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("torval-quine: ", 0) == 0 && line.find("run.keys") == std::string::npos) said += line + "\n";
  EXPECT_EQ(said, "");
  EXPECT_EQ(key_tokens(file_text(save)), "x x c h e l l o 0 ") << file_text(save);
}

INSTANTIATE_TEST_SUITE_P(, TerminalAnswersInARun, ::testing::ValuesIn(answerings),
                         [](const auto& row) { return attack::test_name(row.param.name); });

// Typing that waits at the start: before the program starts, or while its questions are out.
struct Burst {
  const char* name;
  size_t bytes;
  bool while_asked;
};

const Burst bursts[] = {
    {"10 bytes", 10, false},          {"136 bytes", 136, false},       {"137 bytes", 137, false},
    {"4,096 bytes", 4096, false},     {"137 bytes while asked", 137, true}, {"4,096 bytes while asked", 4096, true},
};

void PrintTo(const Burst& row, std::ostream* out) { *out << row.name; }

class TypingAtTheStart : public PlayedTerminalTest, public ::testing::WithParamInterface<Burst> {};

TEST_P(TypingAtTheStart, CtrlCIsAnsweredWithinTwoSecondsAndTheModesAreGivenBack) {
  const Burst& b = GetParam();
  // Keys that mean something on the way (the title page, the masthead) and nothing at the index page.
  const std::string typing(b.bytes, 'x');
  PlayedTerminal terminal(dir, "xterm-256color", "", {100, 40, 0, 0}, b.while_asked ? "" : typing);
  ASSERT_NE(terminal.wait_for_output(attributes_question), std::string::npos) << terminal.err();
  if (b.while_asked) terminal.type(typing);
  terminal.wait_for_quiet(500);
  ASSERT_FALSE(terminal.ended()) << terminal.err();
  ends_within_two_seconds(terminal, "Ctrl+C", [&] { terminal.type("\x03"); });
}

INSTANTIATE_TEST_SUITE_P(, TypingAtTheStart, ::testing::ValuesIn(bursts),
                         [](const auto& row) { return attack::test_name(row.param.name); });

// A terminal that lies about its cells.
struct Lie {
  const char* name;
  std::string answer;
  PlayedTerminal::Size size;
};

const Lie lies[] = {
    {"a cell of 2,000 pixels with kitty's OK", "\x1b_Gi=31;OK\x1b\\\x1b[6;2000;2000t\x1b[?62;c", {100, 40, 0, 0}},
    {"a window of 4,000,000,000 pixels with kitty's OK", "\x1b_Gi=31;OK\x1b\\\x1b[4;4000000000;4000000000t\x1b[?62;c",
     {100, 40, 0, 0}},
    {"a window of a million pixels, sixel", "\x1b[4;999999;999999t\x1b[?62;4c", {100, 40, 0, 0}},
    {"the system's pixel fields at their largest, sixel", "\x1b[?62;4c", {100, 40, 65535, 65535}},
    {"the largest cells in the largest terminal, with kitty's OK", "\x1b_Gi=31;OK\x1b\\\x1b[6;256;128t\x1b[?62;c",
     {512, 192, 0, 0}},
};

void PrintTo(const Lie& row, std::ostream* out) { *out << row.name; }

class LyingTerminal : public PlayedTerminalTest, public ::testing::WithParamInterface<Lie> {};

TEST_P(LyingTerminal, TheProgramRunsInBoundedMemoryShowsCellsWherePicturesWouldNotFitAndEndsOnSIGTERM) {
  const Lie& lie = GetParam();
  const bool largest = lie.size.columns == 512;
  // Without the bounds these took gigabytes; the address space allows 1 GB (AddressSanitizer's shadow needs more).
  const std::string limit = attack::under_address_sanitizer() ? "" : "ulimit -v 1048576; ";
  PlayedTerminal terminal(dir, "xterm-256color", "", lie.size, "", limit);
  ASSERT_NE(terminal.wait_for_output(attributes_question), std::string::npos) << terminal.err();
  terminal.type(lie.answer);
  terminal.wait_for_quiet(500, 20);
  ASSERT_FALSE(terminal.ended()) << terminal.err();
  const std::string shown = terminal.output();
  // Pictures only where the cells are believable: the largest cells give a picture of at most 4096 pixels a side.
  const bool picture = shown.find("\x1b_Ga=T") != std::string::npos || shown.find("\x1bP0;1;0") != std::string::npos;
  EXPECT_EQ(picture, largest);
  if (largest) {
    EXPECT_NE(shown.find("s=3840,v=2880"), std::string::npos);
  }
  ASSERT_GT(terminal.program(), 0);
  ends_within_two_seconds(terminal, "SIGTERM", [&] { kill(terminal.program(), SIGTERM); });
}

INSTANTIATE_TEST_SUITE_P(, LyingTerminal, ::testing::ValuesIn(lies),
                         [](const auto& row) { return attack::test_name(row.param.name); });

TEST_F(PlayedTerminalTest, XtermKittyWithoutItsDescriptionRunsWithXterm256ColorsAndSaysSo) {
  if (std::system("infocmp xterm-kitty >/dev/null 2>&1") == 0)
    GTEST_SKIP() << "kitty's terminal description is installed here";
  PlayedTerminal terminal(dir, "xterm-kitty", "", {100, 40, 800, 640});
  // The questions are asked, the graphics one among them, and kitty's answer gives pictures.
  size_t asked = terminal.wait_for_output(attributes_question);
  ASSERT_NE(asked, std::string::npos) << terminal.err();
  EXPECT_NE(terminal.output().find("\x1b_Gi=31"), std::string::npos);
  terminal.type("\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;c");
  ASSERT_NE(terminal.wait_for_output("\x1b_Ga=T", 10, asked), std::string::npos) << terminal.err();
  // Esc passes the title page, and leaves the masthead.
  terminal.type("\x1b");
  terminal.wait_for_quiet();
  terminal.type("\x1b");
  ASSERT_TRUE(terminal.wait_for_end());
  EXPECT_EQ(terminal.status(), "0\n");
  const std::string err = terminal.err();
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "torval-quine: ncurses has no description of the terminal xterm-kitty; using xterm-256color's instead\n");
  EXPECT_EQ(err.find("torval-quine: ", 1), std::string::npos) << err;
  EXPECT_EQ(terminal.modes_after(), terminal.modes_before());
}

TEST_F(PlayedTerminalTest, AnUnknownTerminalIsRefusedBeforeAnythingIsWrittenToIt) {
  PlayedTerminal terminal(dir, "no-such-terminal", "", {100, 40, 0, 0});
  ASSERT_TRUE(terminal.wait_for_end());
  EXPECT_EQ(terminal.status(), "1\n");
  const std::string err = terminal.err();
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "torval-quine: ncurses does not know the terminal no-such-terminal\n");
  EXPECT_EQ(err.find("torval-quine: ", 1), std::string::npos) << err;
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(terminal.output(), "");
}

}  // namespace
