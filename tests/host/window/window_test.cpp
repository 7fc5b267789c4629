// The window host from outside, in a real window on a virtual X server: what it shows after each key, pixel for
// pixel against the headless runner's pictures of the same moments, and how it ends. Skipped when the X server
// or its tools are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/common/key_script.h"
#include "host/common/quoting.h"
#include "host/common/run_save.h"
#include "host/common/screen_colours.h"
#include "host/desktop_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A picture of the window scaled back to the screen's pixels; "" or what is wrong with it: every screen pixel
// must be a whole block of one colour, centred, with black around the picture.
std::string unscale(const Screenshot& shot, int width, int height, int& factor, ColourPicture& out) {
  factor = std::min(shot.width / width, shot.height / height);
  if (factor < 1) return "window smaller than the screen";
  int left = (shot.width - width * factor) / 2, top = (shot.height - height * factor) / 2;
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
    return colour_number(p[0], p[1], p[2]);
  };
  out = {width, height, std::vector<int>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      bool inside = x >= left && x < left + width * factor && y >= top && y < top + height * factor;
      int c = pixel(x, y);
      if (!inside) {
        if (c != 0) return "not black around the picture at window pixel " + std::to_string(x) + "," + std::to_string(y);
        continue;
      }
      int sx = (x - left) / factor, sy = (y - top) / factor;
      int& cell = out.colours[static_cast<size_t>(sy) * width + sx];
      if ((x - left) % factor == 0 && (y - top) % factor == 0) cell = c;
      else if (cell != c)
        return "screen pixel " + std::to_string(sx) + "," + std::to_string(sy) + " is not one colour at window pixel " +
               std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

// The rectangle the picture should fill in the window.
struct Area {
  int left, top, width, height;
};

// "" or what is wrong with a picture of the window that shows `expected` smoothly scaled into `area`: black around
// it; inside, every window pixel whose screen pixel has one colour all around it shows that colour exactly, and
// every other one a blend of the colours around its screen pixel (each channel within their range).
std::string shows_scaled(const Screenshot& shot, const ColourPicture& expected, const Area& area) {
  auto at = [&](int x, int y) { return &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3]; };
  auto colour = [&](int x, int y) {
    x = std::clamp(x, 0, expected.width - 1);
    y = std::clamp(y, 0, expected.height - 1);
    return expected.colours[static_cast<size_t>(y) * expected.width + x];
  };
  auto where = [](int x, int y) { return " at window pixel " + std::to_string(x) + "," + std::to_string(y); };
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = at(x, y);
      bool inside = x >= area.left && x < area.left + area.width && y >= area.top && y < area.top + area.height;
      if (!inside) {
        if (p[0] != 0 || p[1] != 0 || p[2] != 0) return "not black around the picture" + where(x, y);
        continue;
      }
      int sx = static_cast<int>((x - area.left + 0.5) * expected.width / area.width);
      int sy = static_cast<int>((y - area.top + 0.5) * expected.height / area.height);
      int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int c = colour(sx + dx, sy + dy);
          if (c != colour(sx, sy)) uniform = false;
          uint8_t rgb[3];
          palette_rgb(c, rgb[0], rgb[1], rgb[2]);
          for (int k = 0; k < 3; ++k) low[k] = std::min<int>(low[k], rgb[k]), high[k] = std::max<int>(high[k], rgb[k]);
        }
      if (uniform && colour_number(p[0], p[1], p[2]) != colour(sx, sy))
        return "screen pixel " + std::to_string(sx) + "," + std::to_string(sy) + " is colour " +
               std::to_string(colour(sx, sy)) + " but shows " + std::to_string(colour_number(p[0], p[1], p[2])) +
               where(x, y);
      for (int k = 0; k < 3; ++k)
        if (p[k] < low[k] || p[k] > high[k])
          return "not a blend of the colours around screen pixel " + std::to_string(sx) + "," + std::to_string(sy) +
                 where(x, y);
    }
  return "";
}

class WindowHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skip_reason = start_desktop(xvfb);
    if (!skip_reason.empty()) return;
    display = xvfb.name;
  }

  static void TearDownTestSuite() { stop_virtual_display(xvfb); }

  void SetUp() override {
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    dir = fs::temp_directory_path() / ("tq-window-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
  }

  void TearDown() override {
    if (pid > 0) finish(pid, 0);
    if (!dir.empty()) fs::remove_all(dir);
  }

  std::string x_command(const std::string& command) { return ::x_command(display, command); }

  // The headless runner's pictures and exit page for a key script.
  std::string headless(const std::string& script) {
    EXPECT_EQ(run_headless(script, dir), 0) << file_text(dir / "headless.err");
    return file_text(dir / "headless.out");
  }

  void start_window(const std::vector<std::string>& settings = {}, const std::vector<std::string>& options = {}) {
    std::vector<std::string> all = {"DISPLAY=" + display, "SDL_RENDER_DRIVER=" + renderer_driver, "WAYLAND_DISPLAY="};
    all.insert(all.end(), settings.begin(), settings.end());
    std::vector<std::string> argv = launcher;
    argv.push_back(window_program);
    argv.insert(argv.end(), options.begin(), options.end());
    pid = start(argv, all, dir / "window.out", dir / "window.err");
    ASSERT_GT(pid, 0);
    window = wait_for_window(display, pid);
    ASSERT_FALSE(window.empty()) << "no window appeared; " << file_text(dir / "window.err");
  }

  // Waits until the window shows the headless picture NAME; "" or the last difference seen.
  std::string wait_for_picture(const std::string& name, double seconds = 20) {
    ColourPicture expected = read_png(dir / "shots" / (name + ".png"));
    if (expected.colours.empty()) return "no headless picture " + name;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::string last = "no screenshot";
    do {
      Screenshot shot = screenshot(display, window);
      if (!shot.rgb.empty()) {
        int factor = 0;
        ColourPicture actual;
        last = unscale(shot, expected.width, expected.height, factor, actual);
        if (last.empty()) last = first_difference(expected, actual);
        if (last.empty()) {
          last_factor = factor;
          last_window_width = shot.width;
          last_window_height = shot.height;
          return "";
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline);
    return name + ": " + last;
  }

  // Waits until the window, at its present size, shows the headless picture NAME smoothly scaled into `area`.
  std::string wait_for_scaled_picture(const std::string& name, Area area, double seconds = 20) {
    ColourPicture expected = read_png(dir / "shots" / (name + ".png"));
    if (expected.colours.empty()) return "no headless picture " + name;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::string last = "no screenshot";
    do {
      Screenshot shot = screenshot(display, window);
      if (!shot.rgb.empty()) {
        last = shows_scaled(shot, expected, area);
        if (last.empty()) {
          last_window_width = shot.width;
          last_window_height = shot.height;
          return "";
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline);
    return name + ": " + last;
  }

  void resize(int width, int height) {
    x_command("xdotool windowsize --sync " + window + " " + std::to_string(width) + " " + std::to_string(height));
  }

  void type(const std::string& keys) { x_command("xdotool key --delay 30 " + keys); }

  // Waits for the window's standard output to hold the whole exit page.
  std::string window_output(size_t expected_size) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    std::string out;
    while ((out = file_text(dir / "window.out")).size() < expected_size && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return out;
  }

  void close_window() { ::close_window(display, window); }

  static inline std::string skip_reason, display;
  static inline VirtualDisplay xvfb;
  fs::path dir;
  pid_t pid = -1;
  std::string window;
  std::vector<std::string> launcher;  // what starts the window program (and execs it), or nothing
  int last_factor = 0, last_window_width = 0, last_window_height = 0;
  std::string renderer_driver = "software";  // "": SDL's own choice (here OpenGL on the CPU)
};

TEST_F(WindowHostTest, ShowsEachMomentAsTheHeadlessRunnerPicturesIt) {
  // Into the second section and out of it: its puzzle takes the Up arrow and leaves on Q.
  std::string exit_page = headless("{shot title} x {shot masthead} x {shot index} a {shot section} + {shot next} "
                                   "{Up} {shot moved} q {shot left} {Esc}");
  start_window();
  // The window opens at the largest whole multiple of the screen that fits the 1600 x 1200 desktop.
  EXPECT_EQ(wait_for_picture("title"), "");
  EXPECT_EQ(last_factor, 2);
  EXPECT_EQ(last_window_width, 1280);
  EXPECT_EQ(last_window_height, 960);
  type("x");
  EXPECT_EQ(wait_for_picture("masthead"), "");
  type("x");
  EXPECT_EQ(wait_for_picture("index"), "");
  type("a");
  EXPECT_EQ(wait_for_picture("section"), "");
  // A resized window is filled by the largest 4:3 area: 1000 x 700 holds 933 x 700, with black bars beside it.
  resize(1000, 700);
  EXPECT_EQ(wait_for_scaled_picture("section", {33, 0, 933, 700}), "");
  resize(1280, 960);
  EXPECT_EQ(wait_for_picture("section"), "");
  EXPECT_EQ(last_factor, 2);
  type("plus");
  EXPECT_EQ(wait_for_picture("next"), "");
  type("Up");
  EXPECT_EQ(wait_for_picture("moved"), "");
  type("q");
  EXPECT_EQ(wait_for_picture("left"), "");
  type("Escape");
  // The 640 x 400 text screen fills the same 4:3 area, twice across and 2.4 times down.
  EXPECT_EQ(wait_for_scaled_picture("final", {0, 0, 1280, 960}), "");
  EXPECT_EQ(window_output(exit_page.size()), exit_page);
  // Standard output is no terminal, so the window keeps the exit page until it is closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the window did not wait";
  close_window();
  EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
  pid = -1;
}

TEST_F(WindowHostTest, EndsCleanlyWithTheExitPageWhereverItIsStopped) {
  struct Case {
    const char* name;
    const char* keys;  // typed before the stop; "" stops on the title page
    const char* picture;
    int signal;  // 0: the window is closed
  } cases[] = {
      {"SIGTERM on the title page", "", "title", SIGTERM},
      {"SIGINT in the navigation loop", "x x a", "section", SIGINT},
      {"closed in the navigation loop", "x x a", "section", 0},
      {"SIGINT on the exit page", "x Escape", "final", SIGINT},
  };
  std::string exit_page = headless("{shot title} x x a {shot section} {Esc}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_window();
    if (*c.keys) type(c.keys);
    if (std::strcmp(c.picture, "final") == 0) {
      std::string out = window_output(exit_page.size());
      ASSERT_EQ(out, exit_page);
    } else {
      ASSERT_EQ(wait_for_picture(c.picture), "");
    }
    if (c.signal != 0) ::kill(pid, c.signal);
    else close_window();
    EXPECT_EQ(finish(pid, 5), 0) << file_text(dir / "window.err");
    pid = -1;
    EXPECT_EQ(file_text(dir / "window.out"), exit_page);
  }
}

TEST_F(WindowHostTest, FillsTheLargest43AreaAtAnySize) {
  struct Case {
    const char* name;
    int width, height;
    Area area;
  } cases[] = {
      {"1000 x 750, filled whole", 1000, 750, {0, 0, 1000, 750}},
      {"wider than 4:3", 1200, 700, {133, 0, 933, 700}},
      {"smaller than the screen itself", 400, 300, {0, 0, 400, 300}},
      {"beyond twice the screen", 1400, 1050, {0, 0, 1400, 1050}},
  };
  headless("{shot title} x {Esc}");
  // Drawn into the window's own buffer (SDL's software renderer is not used), and through SDL's own choice of
  // renderer with a texture.
  for (const char* driver : {"software", ""}) {
    SCOPED_TRACE(std::string("renderer: ") + (*driver ? driver : "SDL's choice"));
    renderer_driver = driver;
    start_window();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      resize(c.width, c.height);
      EXPECT_EQ(wait_for_scaled_picture("title", c.area), "");
      EXPECT_EQ(last_window_width, c.width);
      EXPECT_EQ(last_window_height, c.height);
    }
    resize(1280, 960);
    EXPECT_EQ(wait_for_picture("title"), "");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
    pid = -1;
  }
}

TEST_F(WindowHostTest, WholeFactorsAndSquarePixelsShowTheScreensAsBefore) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool whole_in_1000_by_700;  // the title page at once, centred, in 1000 x 700
  } cases[] = {
      {"--scale whole", {"--scale", "whole"}, true},
      {"--aspect square", {"--aspect", "square"}, false},
      {"--scale=whole --aspect=square", {"--scale=whole", "--aspect=square"}, true},
  };
  std::string exit_page = headless("{shot title} x {Esc}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_window({}, c.options);
    EXPECT_EQ(wait_for_picture("title"), "");
    EXPECT_EQ(last_factor, 2);
    resize(1000, 700);
    if (c.whole_in_1000_by_700) {
      EXPECT_EQ(wait_for_picture("title"), "");
      EXPECT_EQ(last_factor, 1);
    } else {
      EXPECT_EQ(wait_for_scaled_picture("title", {33, 0, 933, 700}), "");
    }
    resize(1280, 960);
    type("x Escape");
    // The text screen with square pixels: twice, pixel-exact, with black above and below.
    EXPECT_EQ(wait_for_picture("final"), "");
    EXPECT_EQ(last_factor, 2);
    EXPECT_EQ(window_output(exit_page.size()), exit_page);
    close_window();
    EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
    pid = -1;
  }
}

// The same tests on a laptop-sized display of 1366 x 768.
class WindowOnASmallDisplayTest : public WindowHostTest {
 protected:
  static void SetUpTestSuite() {
    skip_reason = start_desktop(xvfb, "1366x768");
    if (!skip_reason.empty()) return;
    display = xvfb.name;
  }
};

TEST_F(WindowOnASmallDisplayTest, OpensOnceAndFillsTheWholeDisplayAt1024By768) {
  std::string exit_page = headless("{shot title} x {Esc}");
  start_window();
  // The largest whole multiple of 640 x 480 that fits 1366 x 768 is the screen's own size.
  EXPECT_EQ(wait_for_picture("title"), "");
  EXPECT_EQ(last_factor, 1);
  EXPECT_EQ(last_window_width, 640);
  EXPECT_EQ(last_window_height, 480);
  // The window over the whole display, as full screen makes it (with no window manager here to do that).
  x_command("xdotool windowmove --sync " + window + " 0 0");
  resize(1366, 768);
  EXPECT_EQ(wait_for_scaled_picture("title", {171, 0, 1024, 768}), "");
  EXPECT_EQ(last_window_width, 1366);
  type("x Escape");
  EXPECT_EQ(wait_for_scaled_picture("final", {171, 0, 1024, 768}), "");
  EXPECT_EQ(window_output(exit_page.size()), exit_page);
}

// Full screen with no window manager to make it (a kiosk, a bare X server, as here): each switch leaves the
// picture whole, drawn for the size the window really has, and the window where it was when it comes back.
TEST_F(WindowOnASmallDisplayTest, FullScreenWithoutAWindowManagerKeepsThePictureWholeBothWays) {
  std::string exit_page = headless("{shot title} x {Esc}");
  start_window();
  ASSERT_EQ(wait_for_picture("title"), "");
  std::string windowed = x_command("xdotool getwindowgeometry --shell " + window);
  struct Step {
    const char* name;
    const char* keys;
    Area area;  // where the title page must be, in the window as it is after the keys
    int width, height;
  };
  const Step steps[] = {
      {"F11 in", "F11", {171, 0, 1024, 768}, 1366, 768},
      {"F11 out", "F11", {0, 0, 640, 480}, 640, 480},
      {"Alt+Enter in", "alt+Return", {171, 0, 1024, 768}, 1366, 768},
      {"Alt+Enter out", "alt+Return", {0, 0, 640, 480}, 640, 480},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    type(step.keys);
    EXPECT_EQ(wait_for_scaled_picture("title", step.area), "");
    EXPECT_EQ(last_window_width, step.width);
    EXPECT_EQ(last_window_height, step.height);
    std::string geometry = x_command("xdotool getwindowgeometry --shell " + window);
    if (step.width == 1366) {
      EXPECT_NE(geometry.find("X=0\nY=0\n"), std::string::npos) << geometry;
    } else {
      EXPECT_EQ(geometry, windowed);
    }
  }
  // The exit page that the window keeps (its standard output is no terminal) says in the title bar what ends it.
  type("x Escape");
  EXPECT_EQ(wait_for_scaled_picture("final", {0, 0, 640, 480}), "");
  EXPECT_EQ(window_output(exit_page.size()), exit_page);
  std::string title;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while ((title = x_command("xdotool getwindowname " + window)).find("any key") == std::string::npos &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(title, "The Canadian TORVAL-QUINE - any key or closing the window ends it\n");
  type("space");
  EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
  pid = -1;
}

// The peak memory of a process in kB (VmHWM), or -1.
long peak_memory_kb(pid_t pid) {
  std::string status = file_text("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

TEST_F(WindowHostTest, AHugeSizeFromOutsideIsBroughtBackWithinTheDisplay) {
  headless("{shot title} x {Esc}");
  start_window();
  ASSERT_EQ(wait_for_picture("title"), "");
  long before = peak_memory_kb(pid);
  // As a window manager could send it: far beyond the 1600 x 1200 display.
  x_command("xdotool windowsize " + window + " 20000 20000");
  auto deadline = Clock::now() + std::chrono::seconds(10);
  int width = 0, height = 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string geometry = x_command("xdotool getwindowgeometry --shell " + window);
    size_t w = geometry.find("WIDTH="), h = geometry.find("HEIGHT=");
    if (w != std::string::npos && h != std::string::npos) {
      width = std::stoi(geometry.substr(w + 6));
      height = std::stoi(geometry.substr(h + 7));
    }
  } while ((width > 1600 || height > 1200 || width == 0) && Clock::now() < deadline);
  EXPECT_LE(width, 1600);
  EXPECT_LE(height, 1200);
  int area_width = std::min(width, height * 4 / 3), area_height = area_width * 3 / 4;
  EXPECT_EQ(wait_for_scaled_picture("title", {(width - area_width) / 2, (height - area_height) / 2, area_width,
                                              area_height}),
            "");
  // A buffer of the requested size would be 1.6 GB; what the window keeps stays what a display-sized one needs.
  long after = peak_memory_kb(pid);
  EXPECT_LT(after - before, 64 * 1024) << "peak memory grew from " << before << " kB to " << after << " kB";
}

// The window lost under the program, its X server killed or the window itself destroyed by another client (as
// `xdotool windowclose` does, and some window managers): the run ends as any other end does, the locks given back
// and the exit page printed, then one line says what was lost and the status is 1.
TEST(WindowHost, TheDisplayOrTheWindowGoingAwayEndsWithTheExitPageAndStatusOne) {
  enum How { server_killed, window_destroyed };
  struct Case {
    const char* name;
    How how;
    const char* keys;  // typed before the window goes
  } cases[] = {
      {"server killed on the title page", server_killed, ""},
      {"server killed in the navigation loop, locks switched", server_killed, "x x a"},
      {"server killed in a puzzle", server_killed, "x x a plus"},
      {"window destroyed on the title page", window_destroyed, ""},
      {"window destroyed in the navigation loop, locks switched", window_destroyed, "x x a"},
      {"window destroyed in a puzzle", window_destroyed, "x x a plus"},
      {"window destroyed while it keeps the exit page", window_destroyed, "x Escape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualDisplay x;
    std::string skip = start_desktop(x);
    if (!skip.empty()) GTEST_SKIP() << skip;
    fs::path dir = fs::temp_directory_path() / ("tq-window-" + std::to_string(::getpid()) + "-lost");
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
    ASSERT_EQ(run_headless("x x a {Esc}", dir), 0);
    std::string exit_page = file_text(dir / "headless.out");
    pid_t pid = start({window_program},
                      {"DISPLAY=" + x.name, "SDL_RENDER_DRIVER=software", "WAYLAND_DISPLAY=", "TQ_REPORT_SHIFT_STATE=1"},
                      dir / "window.out", dir / "window.err");
    ASSERT_GT(pid, 0);
    std::string window = wait_for_window(x.name, pid);
    ASSERT_FALSE(window.empty()) << file_text(dir / "window.err");
    if (*c.keys) x_command(x.name, std::string("xdotool key --delay 30 ") + c.keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string lost;
    if (c.how == server_killed) {
      ::kill(x.pid, SIGKILL);
      ::waitpid(x.pid, nullptr, 0);
      x.pid = -1;
      lost = "torval-quine: the connection to the X display " + x.name + " was lost\n";
    } else {
      x_command(x.name, "xdotool windowclose " + window);
      lost = "torval-quine: the window was destroyed by another program on the X display " + x.name + "\n";
    }
    EXPECT_EQ(finish(pid, 10), 1);
    stop_virtual_display(x);
    EXPECT_EQ(file_text(dir / "window.out"), exit_page);
    std::string err = file_text(dir / "window.err");
    size_t at_lost = err.find(lost);
    EXPECT_NE(at_lost, std::string::npos) << err;
    EXPECT_EQ(err.find(lost, at_lost + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
    int locks = -1, desktop = -2;
    size_t at = err.find("torval-quine: locks at the end ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "torval-quine: locks at the end %d, the desktop's %d", &locks, &desktop), 2);
    EXPECT_EQ(locks, desktop) << "the keyboard locks were not given back";
    fs::remove_all(dir);
  }
}

TEST(WindowHost, WithoutAReachableDisplaySaysSoInOneLineAndEndsAtOnce) {
  if (::access(window_program.c_str(), X_OK) != 0) GTEST_SKIP() << "torval-quine is not built";
  // No off-screen driver takes over: the program says why and ends, instead of waiting for keys that cannot come.
  struct Case {
    const char* name;
    const char* display;
    int seconds;  // the longest the program may take to end
  } cases[] = {
      {"an unreachable display", ":999", 5},
      {"no display at all", "", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = fs::temp_directory_path() / ("tq-window-" + std::to_string(::getpid()) + "-no-display");
    fs::remove_all(dir);
    fs::create_directories(dir);
    pid_t pid = start({window_program}, {std::string("DISPLAY=") + c.display, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                      dir / "window.out", dir / "window.err");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(finish(pid, c.seconds), 1);
    std::string err = file_text(dir / "window.err");
    EXPECT_NE(err.find("torval-quine-headless"), std::string::npos) << err;
    EXPECT_EQ(file_text(dir / "window.out"), "");
    if (*c.display) {
      EXPECT_NE(err.find(c.display), std::string::npos) << err;
      // One line of the program's own (a sanitizer's summary of suppressed leaks in the libraries may follow it).
      EXPECT_EQ(err.find("torval-quine: "), 0u) << err;
      EXPECT_EQ(err.find("torval-quine: ", 1), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), err.find("torval-quine-headless runs the magazine without one\n") + 51) << err;
    } else {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    fs::remove_all(dir);
  }
}

// A reader's walk in the window: batches of keys (xdotool names), several sent at once now and then (typed ahead),
// with the lock keys among them; the same keys as a key script, the walk's last screen as the picture "last".
struct WindowWalk {
  std::vector<std::string> batches;
  std::vector<std::string> steps;  // each batch as key script tokens
  std::string script;
  int caps_presses = 0, num_presses = 0;
};

WindowWalk random_window_walk(unsigned seed, int batches, bool lock_keys, bool single_keys = false) {
  struct Key {
    const char* xdotool;
    const char* script;
  };
  const Key keys[] = {{"a", "a"},         {"b", "b"},          {"c", "c"},          {"plus", "+"},
                      {"minus", "-"},     {"slash", "/"},      {"question", "?"},   {"q", "q"},
                      {"0", "0"},         {"5", "5"},          {"e", "e"},          {"bracketright", "]"},
                      {"space", "{Space}"}, {"Up", "{Up}"},    {"Down", "{Down}"},  {"Left", "{Left}"},
                      {"Right", "{Right}"}, {"Return", "{Enter}"}, {"KP_4", "{KP4}"}, {"KP_8", "{KP8}"},
                      {"Caps_Lock", "{CapsLock}"}, {"Num_Lock", "{NumLock}"}};
  std::mt19937 random(seed);
  size_t choices = std::size(keys) - (lock_keys ? 0 : 2);
  WindowWalk walk{{"x", "x"}, {"x", "x"}, "{shot title} x x"};
  for (int b = 0; b < batches; ++b) {
    int n = single_keys || random() % 4 != 0 ? 1 : 2 + static_cast<int>(random() % 3);
    std::string batch, script;
    for (int k = 0; k < n; ++k) {
      const Key& chosen = keys[random() % choices];
      batch += std::string(batch.empty() ? "" : " ") + chosen.xdotool;
      script += chosen.script;
      walk.caps_presses += std::string(chosen.xdotool) == "Caps_Lock";
      walk.num_presses += std::string(chosen.xdotool) == "Num_Lock";
    }
    walk.batches.push_back(batch);
    walk.steps.push_back(n > 1 ? "{ahead}" + script + "{end}" : script);
    walk.script += " " + walk.steps.back();
  }
  walk.script += " {shot last}";
  return walk;
}

TEST_F(WindowHostTest, AKeptRunPlaysToTheWindowsLastScreenAndResumesThereAsItsFirstFrame) {
  struct Case {
    const char* name;
    unsigned seed;
    bool lock_keys;
  };
  const Case cases[] = {{"typed ahead", 31, false}, {"with the lock keys", 32, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowWalk walk = random_window_walk(c.seed, 50, c.lock_keys);
    ASSERT_EQ(run_headless(walk.script, dir), 3) << file_text(dir / "headless.err");
    fs::path save = dir / (std::to_string(c.seed) + ".keys");
    start_window({}, {"--resume", save.string()});
    ASSERT_EQ(wait_for_picture("title"), "");
    for (const std::string& batch : walk.batches) x_command("xdotool key --delay 0 " + batch);
    // Without the lock keys the walk ends where the script says; with them, where the desktop's own handling of
    // its lock keys took the keys xdotool typed. Either way the window's last screen, once it is still, is the
    // screen the save must replay to.
    std::string intended = wait_for_picture("last", c.lock_keys ? 3 : 20);
    if (!c.lock_keys) {
      EXPECT_EQ(intended, "");
    }
    ColourPicture shown, again;
    for (int tries = 0; tries < 50; ++tries) {
      int factor = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!unscale(screenshot(display, window), screen_width, screen_height, factor, again).empty()) continue;
      if (!shown.colours.empty() && first_difference(shown, again).empty()) break;
      shown = again;
    }
    ASSERT_FALSE(shown.colours.empty()) << "no still picture of the window";
    close_window();
    EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
    pid = -1;
    // The desktop's locks as they were, for the tests that follow on the same display.
    if (walk.caps_presses % 2) x_command("xdotool key Caps_Lock");
    if (walk.num_presses % 2) x_command("xdotool key Num_Lock");

    // Played by the headless runner, the save ends on the window's last screen.
    fs::create_directories(dir / "replay");
    pid_t h = start({headless_program, "--keys-file", save.string(), "--shots", (dir / "replay").string()}, {},
                    dir / "replay.out", dir / "replay.err");
    EXPECT_EQ(finish(h, 60), 3) << file_text(dir / "replay.err");
    EXPECT_EQ(first_difference(shown, read_png(dir / "replay" / "end.png")), "");
    fs::copy_file(dir / "replay" / "end.png", dir / "shots" / "kept.png", fs::copy_options::overwrite_existing);

    // Resumed, the window's first frame is that screen.
    start_window({"TQ_REPORT_FRAMES=1"}, {"--resume", save.string()});
    EXPECT_EQ(wait_for_picture("kept"), "");
    std::string err = file_text(dir / "window.err");
    size_t frames = 0;
    for (size_t at = err.find("frame shown"); at != std::string::npos; at = err.find("frame shown", at + 1)) ++frames;
    EXPECT_EQ(frames, 1u) << err;
    close_window();
    EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
    pid = -1;
  }
}

// What the kept run has to say stands in the window's title from the first frame, after the magazine's name.
TEST_F(WindowHostTest, TheTitleSaysFromTheStartWhetherTheRunWasResumedOrItsSaveCannotBeUsed) {
  headless("{shot title} x {shot masthead} {Esc}");
  struct Case {
    const char* name;
    std::string save;    // what the save holds at the start
    const char* screen;  // the first screen shown
    std::string said;    // the title after the name and " - ", with the save's path for PATH
  };
  const std::string kept = std::string(kept_run_header) + "\n";
  const Case cases[] = {
      {"a kept run resumed", kept + "x\n", "masthead", "resumed from PATH"},
      {"a new run kept", "", "title", "keeping the run in PATH"},
      {"an unusable save", kept + "x\n{Bogus}\n", "title",
       "the saved run is not used: PATH line 3: unknown key token: {Bogus}; starting afresh, not kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path save = dir / "t.keys";
    std::ofstream(save, std::ios::binary | std::ios::trunc) << c.save;
    std::string said = c.said;
    said.replace(said.find("PATH"), 4, path_for_reader(save.string()));
    start_window({}, {"--resume", save.string()});
    ASSERT_EQ(wait_for_picture(c.screen), "") << file_text(dir / "window.err");
    EXPECT_EQ(x_command("xdotool getwindowname " + window),
            "The Canadian TORVAL-QUINE - Volume 1, Number 7 - " + said + "\n");
    close_window();
    EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
    pid = -1;
    // The save as it was (a new one named by its first line): closing the window keeps no key.
    EXPECT_EQ(file_text(save), c.save.empty() ? kept : c.save);
  }
}

// A save that can no longer be written (here a file size limit, as a full disk would) is said in the title, and
// the run goes on.
TEST_F(WindowHostTest, ASaveWriteThatFailsIsSaidInTheTitleAndTheRunGoesOn) {
  headless("{shot title} x {shot masthead} x {shot index} a {shot editorial} {Esc}");
  fs::path save = dir / "full.keys";
  // Exactly the limit's 16 blocks of 512 bytes (which the exit page, printed to a file, stays under): the save's
  // first line, the masthead's keys, which the run replays, and blanks.
  const std::string kept = std::string(kept_run_header) + "\n";
  std::ofstream(save, std::ios::binary | std::ios::trunc) << kept + "x" + std::string(8190 - kept.size(), ' ') + "\n";
  const std::string said = "progress cannot be kept: cannot write the run to " + quoted_path(save.string()) +
                           ": File too large; the rest of the run is not kept";
  launcher = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$@\"", "sh"};
  start_window({}, {"--resume", save.string()});
  ASSERT_EQ(wait_for_picture("masthead"), "") << file_text(dir / "window.err");
  type("x");
  ASSERT_EQ(wait_for_picture("index"), "");
  type("a");  // the masthead's key was written, and failed, once the index page was shown; the run goes on
  EXPECT_EQ(wait_for_picture("editorial"), "");
  EXPECT_EQ(x_command("xdotool getwindowname " + window),
            "The Canadian TORVAL-QUINE - Volume 1, Number 7 - " + said + "\n");
  close_window();
  EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
  pid = -1;
  EXPECT_NE(file_text(dir / "window.err").find("torval-quine: " + said + "\n"), std::string::npos);
  EXPECT_EQ(fs::file_size(save), 8192u) << "the save is left whole";
}

TEST_F(WindowHostTest, AKilledWindowLeavesASaveThatResumesToItsLastScreenOrTheOneBefore) {
  // One key at a time, a picture after each: s0 the title page, sN after the N-th key.
  WindowWalk walk = random_window_walk(33, 30, false, true);
  std::string script = "{shot s0}";
  for (size_t i = 0; i < walk.steps.size(); ++i) script += " " + walk.steps[i] + " {shot s" + std::to_string(i + 1) + "}";
  ASSERT_EQ(run_headless(script, dir), 3) << file_text(dir / "headless.err");
  fs::path save = dir / "run.keys";
  std::mt19937 random(33);
  size_t sent = 0;
  for (int kill = 0; kill < 3 && sent < walk.batches.size(); ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(sent) + " keys");
    start_window({}, {"--resume", save.string()});
    ASSERT_EQ(wait_for_picture("s" + std::to_string(sent)), "");
    size_t stop = std::min(walk.batches.size(), sent + 1 + random() % 8);
    for (; sent < stop; ++sent) {
      ASSERT_EQ(wait_for_picture("s" + std::to_string(sent)), "");
      x_command("xdotool key " + walk.batches[sent]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
    ::kill(pid, SIGKILL);
    EXPECT_EQ(finish(pid, 10), -1);
    pid = -1;

    fs::create_directories(dir / "replay");
    pid_t h = start({headless_program, "--keys-file", save.string(), "--shots", (dir / "replay").string()}, {},
                    dir / "replay.out", dir / "replay.err");
    ASSERT_EQ(finish(h, 60), 3) << file_text(dir / "replay.err");
    std::string why;
    const int back = replayed_shot_back(dir / "shots", sent, read_png(dir / "replay" / "end.png"), why);
    EXPECT_NE(back, -1) << why;
    if (back != 0) --sent;  // the next run resumes one key behind, and types that key again
  }
}

}  // namespace

namespace {

// The window keeps a wait's keys as soon as it has shown the screen they lead to, while the reader looks at it: a
// kill then resumes to that screen. Closed, the run keeps every key. (The first wait's line starts with the
// desktop's locks, as toggles, which tests before this one may have left on.)
TEST_F(WindowHostTest, AWaitsKeysAreKeptAsSoonAsTheWindowShowsTheirScreen) {
  ASSERT_EQ(run_headless("{shot title} x {shot masthead} x {shot index} {Esc}", dir), 0)
      << file_text(dir / "headless.err");
  const std::string header = std::string(kept_run_header) + "\n";
  fs::path save = dir / "run.keys";
  start_window({}, {"--resume", save.string()});
  ASSERT_EQ(wait_for_picture("title"), "");
  auto lines = [&] {
    std::string text = file_text(save);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  size_t screens = 0;
  for (const char* screen : {"masthead", "index"}) {
    SCOPED_TRACE(screen);
    x_command("xdotool key x");
    ASSERT_EQ(wait_for_picture(screen), "");
    ++screens;
    // The screen is up: the key that led to it is in the save, with no waiting for the next key.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (lines() != screens + 1 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(lines(), screens + 1) << file_text(save);
  }
  std::string kept = file_text(save);
  EXPECT_EQ(kept.rfind(header, 0), 0u) << kept;
  EXPECT_TRUE(kept.size() > 4 && kept.compare(kept.size() - 2, 2, "x\n") == 0) << kept;
  close_window();
  EXPECT_EQ(finish(pid, 10), 0) << file_text(dir / "window.err");
  pid = -1;
  EXPECT_EQ(file_text(save), kept);
}

}  // namespace
