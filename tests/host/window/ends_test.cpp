// Every way a run of the window ends, on a virtual X server: Esc at each place that leaves, the window closed,
// SIGINT and SIGTERM at every state the program can be in, and a burst of typed-ahead keys. Each must end with
// status 0, the exit page printed once, the keyboard locks given back and nothing left running. Skipped when
// the X server or its tools are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "host/desktop_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Where a state is reached: the keys typed from the start (xdotool key names), and the headless runner's
// picture of it.
struct State {
  const char* name;
  const char* keys;
  const char* picture;  // "final": the exit page is up and the window keeps it
};

const State states[] = {
    {"title wait", "", "title"},
    {"masthead wait", "x", "masthead"},
    {"index page", "x x", "index"},
    {"editorial", "x x a", "editorial"},
    {"crossnumber", "x x a plus", "crossnumber"},
    {"crossnumber solution", "x x a plus slash", "crossnumber_solution"},
    {"crossword", "x x a plus slash space q plus", "crossword"},
    {"crossword solution", "x x a plus slash space q plus slash", "crossword_solution"},
    {"exit page wait", "x Escape", "final"},
};

// The same moments in the headless runner's key script syntax.
const char* const headless_script =
    "{shot title} x {shot masthead} x {shot index} a {shot editorial} + {shot crossnumber} / "
    "{shot crossnumber_solution} {Space} q + {shot crossword} / {shot crossword_solution} 0 {Esc}";

class WindowEndsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skip_reason = start_desktop(xvfb);
    if (!skip_reason.empty()) return;
    display = xvfb.name;
    shared_dir = fs::temp_directory_path() / ("tq-ends-" + std::to_string(::getpid()));
    fs::remove_all(shared_dir);
    fs::create_directories(shared_dir / "shots");
    if (run_headless(headless_script, shared_dir) != 0) {
      skip_reason = "the headless runner failed: " + file_text(shared_dir / "headless.err");
      return;
    }
    exit_page = file_text(shared_dir / "headless.out");
  }

  static void TearDownTestSuite() {
    stop_virtual_display(xvfb);
    if (!shared_dir.empty()) fs::remove_all(shared_dir);
  }

  void SetUp() override {
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    dir = shared_dir / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
  }

  void TearDown() override {
    if (pid > 0) finish(pid, 0);
  }

  std::string x_command(const std::string& command) { return ::x_command(display, command); }

  void start_window() {
    pid = start({window_program},
                {"DISPLAY=" + display, "SDL_RENDER_DRIVER=software", "WAYLAND_DISPLAY=", "TQ_REPORT_SHIFT_STATE=1"},
                dir / "window.out", dir / "window.err");
    ASSERT_GT(pid, 0);
    window = wait_for_window(display, pid);
    ASSERT_FALSE(window.empty()) << "no window appeared; " << file_text(dir / "window.err");
  }

  void type(const std::string& keys) {
    if (!keys.empty()) x_command("xdotool key --delay 30 " + keys);
  }

  // The window's pixels scaled back to the screen's, compared with the headless picture; "" when they agree.
  std::string shows(const ColourPicture& expected) {
    Screenshot shot = screenshot(display, window);
    if (shot.width == 0) return "no screenshot";
    if (shot.rgb.empty()) return "short screenshot";
    int width = shot.width, height = shot.height;
    int factor = std::min(width / expected.width, height / expected.height);
    if (factor < 1) return "window smaller than the screen";
    int left = (width - expected.width * factor) / 2, top = (height - expected.height * factor) / 2;
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x) {
        const uint8_t* p = &shot.rgb[(static_cast<size_t>(top + y * factor) * width + left + x * factor) * 3];
        int c = colour_number(p[0], p[1], p[2]);
        if (c != expected.colours[static_cast<size_t>(y) * expected.width + x])
          return "first difference at pixel " + std::to_string(x) + "," + std::to_string(y);
      }
    return "";
  }

  std::string wait_for_picture(const std::string& name, double seconds = 20) {
    ColourPicture expected = read_png(shared_dir / "shots" / (name + ".png"));
    if (expected.colours.empty()) return "no headless picture " + name;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::string last;
    do {
      last = shows(expected);
      if (last.empty()) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline);
    return name + ": " + last;
  }

  // Waits until the window reaches a state.
  std::string reach(const State& s) {
    type(s.keys);
    if (std::strcmp(s.picture, "final") != 0) return wait_for_picture(s.picture);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (file_text(dir / "window.out").size() < exit_page.size() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return file_text(dir / "window.out") == exit_page ? "" : "the exit page was not printed";
  }

  void close_window() { ::close_window(display, window); }

  // After the window was told to stop: status 0 in time, the exit page printed once, the locks given back.
  void expect_clean_end() {
    EXPECT_EQ(finish(pid, 5), 0) << file_text(dir / "window.err");
    pid = -1;
    EXPECT_EQ(file_text(dir / "window.out"), exit_page);
    std::string err = file_text(dir / "window.err");
    int locks = -1, desktop = -2;
    size_t at = err.find("torval-quine: locks at the end ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "torval-quine: locks at the end %d, the desktop's %d", &locks, &desktop), 2) << err;
    EXPECT_EQ(locks, desktop) << "the keyboard locks were not given back";
  }

  static inline std::string skip_reason, display, exit_page;
  static inline fs::path shared_dir;
  static inline VirtualDisplay xvfb;
  fs::path dir;
  pid_t pid = -1;
  std::string window;
};

TEST_F(WindowEndsTest, EveryStopAtEveryStateEndsWithTheExitPage) {
  struct Stop {
    const char* name;
    int signal;  // 0: the window is closed
  } stops[] = {{"closed", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
  for (const State& s : states)
    for (const Stop& stop : stops) {
      SCOPED_TRACE(std::string(stop.name) + " at the " + s.name);
      start_window();
      ASSERT_EQ(reach(s), "");
      if (stop.signal != 0) ::kill(pid, stop.signal);
      else close_window();
      expect_clean_end();
    }
}

TEST_F(WindowEndsTest, EscWhereverItLeavesEndsWithTheExitPage) {
  const State leaving[] = {
      {"Esc at the masthead wait", "x Escape", "final"},
      {"Esc on the index page", "x x Escape", "final"},
      {"Esc in the navigation loop", "x x a Escape", "final"},
      {"Esc in the navigation loop after both puzzles", "x x b q plus 0 Escape", "final"},
  };
  for (const State& s : leaving) {
    SCOPED_TRACE(s.name);
    start_window();
    ASSERT_EQ(reach(s), "");
    // Standard output is no terminal: the window keeps the exit page until it is closed.
    close_window();
    expect_clean_end();
  }
}

TEST_F(WindowEndsTest, ABurstOfTypedAheadKeysNeitherStallsNorCrashes) {
  start_window();
  ASSERT_EQ(reach(states[3]), "");  // the editorial, in the navigation loop
  // Two thousand keys that the navigation loop ignores, typed as fast as the X server takes them; then "+"
  // must bring the next section at once.
  x_command("xdotool type --delay 0 " + std::string(2000, 'x'));
  type("plus");
  EXPECT_EQ(wait_for_picture("crossnumber", 10), "");
  ::kill(pid, SIGTERM);
  expect_clean_end();
}

}  // namespace
