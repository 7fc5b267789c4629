// Every way a run of the window ends, on a virtual X server: Esc at each place that leaves, the window closed,
// SIGINT and SIGTERM at every state the program can be in, and a burst of typed-ahead keys. Each must end with
// status 0, the exit page printed once, the keyboard locks given back and nothing left running. Skipped when
// the X server or its tools are missing.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define TQ_HAVE_XLIB 1
#endif

#include "host/picture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string window_program = std::string(TQ_BINARY_DIR) + "/src/host/window/torval-quine";
const std::string headless_program = std::string(TQ_BINARY_DIR) + "/src/host/torval-quine-headless";

// A file that cannot be opened reads as "", the same as an empty one, so callers can poll with
// this before anything has been written.
std::string file_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  // An empty PATH entry, which a shell takes as the current directory, is passed over.
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Starts a program with extra environment settings, standard output and error to files, SIGINT and SIGTERM at
// their default actions.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& settings, const fs::path& out,
            const fs::path& err) {
  // The child gets the inherited variables that no setting names, followed by the settings.
  // "WAYLAND_DISPLAY=" from start_window first drops the inherited entry and is then left out
  // itself because it ends in '=', so the child sees no such variable at all.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& s : settings)
      if (entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& s : settings)
    if (s.back() != '=') env.push_back(s);
  // posix_spawn wants null-terminated arrays of char*. They point into argv and env, which must
  // not change before the call below.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A child inherits ignored signals through exec. Without these defaults, the SIGINT and SIGTERM
  // stops would depend on the shell or runner that started the tests.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// The exit status, or -1 when the process was killed or did not end in time (then it is killed).
int finish(pid_t pid, double seconds) {
  // A deadline of 0 seconds has already passed at the first check, so finish(pid, 0) goes straight
  // to SIGKILL; TearDown relies on that.
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// Also carries the screenshots, so the output is collected as raw bytes and not as lines of text.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The match is exact: a shade blended from two palette colours gives -1 and not the nearest entry.
int colour_number(uint8_t r, uint8_t g, uint8_t b) {
  for (int c = 0; c < 16; ++c) {
    uint8_t pr, pg, pb;
    palette_rgb(c, pr, pg, pb);
    if (pr == r && pg == g && pb == b) return c;
  }
  return -1;
}

// A picture as colour numbers, row by row.
struct ColourPicture {
  int width = 0, height = 0;
  // Pixel (x, y) is at y * width + x; in a picture 640 wide, (3, 2) is entry 1283.
  std::vector<int> colours;
};

ColourPicture read_png(const fs::path& file) {
  ColourPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return picture;
  // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
  // libpng then converts whatever the file stores to three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return picture;
  // The size is filled in only after both libpng calls succeeded, so a failed read returns an
  // empty picture, which wait_for_picture recognises by its empty colours.
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) picture.colours.push_back(colour_number(rgb[i], rgb[i + 1], rgb[i + 2]));
  return picture;
}

// Where a state is reached: the keys typed from the start (xdotool key names), and the headless runner's
// picture of it.
struct State {
  const char* name;
  // Separated by spaces and passed unchanged to xdotool key; "" means the state is reached without
  // typing.
  const char* keys;
  const char* picture;  // "final": the exit page is up and the window keeps it
};

// Each row's keys start from a new window and must lead to the moment where headless_script takes
// the {shot} named in the third column; "plus" and "slash" here are + and / there. The burst test
// picks the editorial by its index, 3, so a row put in before it shifts that test to another
// state.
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

// The X server and the headless run are made once for the suite and kept in static members, while
// each test has its own directory and each run its own process. A problem in the shared set-up is
// stored in skip_reason, and SetUp turns it into a skip of every test.
class WindowEndsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("import")) {
      skip_reason = "Xvfb, xdotool or import is not installed";
      return;
    }
    if (::access(window_program.c_str(), X_OK) != 0 || ::access(headless_program.c_str(), X_OK) != 0) {
      skip_reason = "torval-quine or torval-quine-headless is not built";
      return;
    }
    int fds[2];
    if (::pipe(fds) != 0) return;
    // The server chooses its own display number and reports it through the pipe, so this suite can
    // run beside other X servers.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp",
                                     "-screen", "0", "1600x1200x24"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnp(&xvfb_pid, "Xvfb", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // Waits for the number's closing newline, up to ten seconds for each byte. A server that exits
    // early closes the pipe, which ends the loop with number still empty.
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      skip_reason = "Xvfb did not start";
      return;
    }
    display = ":" + number;
    // The process id keeps test programs that run at the same time apart; the removal clears what
    // an earlier process with the same id may have left.
    shared_dir = fs::temp_directory_path() / ("tq-ends-" + std::to_string(::getpid()));
    fs::remove_all(shared_dir);
    fs::create_directories(shared_dir / "shots");
    // One run supplies everything the window is measured against: the pictures in shots and, on
    // standard output, the exit page. It has to finish before the first test.
    pid_t h = start({headless_program, "--keys", headless_script, "--shots", (shared_dir / "shots").string()}, {},
                    shared_dir / "headless.out", shared_dir / "headless.err");
    if (finish(h, 60) != 0) {
      skip_reason = "the headless runner failed: " + file_text(shared_dir / "headless.err");
      return;
    }
    exit_page = file_text(shared_dir / "headless.out");
  }

  // Also runs after a set-up that stopped half way, so each part is checked before it is taken
  // down.
  static void TearDownTestSuite() {
    if (xvfb_pid > 0) {
      ::kill(xvfb_pid, SIGTERM);
      ::waitpid(xvfb_pid, nullptr, 0);
    }
    if (!shared_dir.empty()) fs::remove_all(shared_dir);
  }

  void SetUp() override {
    // The skip returns from SetUp at once and the test body does not run, but TearDown still does,
    // with pid at -1.
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    dir = shared_dir / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
  }

  void TearDown() override {
    // Kills a window left over when an ASSERT ended the test early. The guard is essential: kill
    // with pid -1 would signal every process the user may signal.
    if (pid > 0) finish(pid, 0);
  }

  std::string x_command(const std::string& command) { return command_output("DISPLAY=" + display + " " + command); }

  void start_window() {
    // Tests start several windows in turn, and an id left from the previous one would end the wait
    // below before the new window exists.
    window.clear();
    // Starting truncates window.out and window.err, so although the runs of one test share these
    // files, the checks at the end see the current run only.
    pid = start({window_program},
                {"DISPLAY=" + display, "SDL_RENDER_DRIVER=software", "WAYLAND_DISPLAY=", "TQ_REPORT_SHIFT_STATE=1"},
                dir / "window.out", dir / "window.err");
    ASSERT_GT(pid, 0);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (window.empty() && Clock::now() < deadline) {
      std::istringstream ids(x_command("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
      ids >> window;
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(window.empty()) << "no window appeared; " << file_text(dir / "window.err");
    // No window manager is started on this server to hand out the focus, and xdotool key types
    // into whichever window has it.
    x_command("xdotool windowfocus --sync " + window);
  }

  void type(const std::string& keys) {
    // xdotool key needs at least one key, so an empty list is not sent. The delay is 30
    // milliseconds between keys.
    if (!keys.empty()) x_command("xdotool key --delay 30 " + keys);
  }

  // The window's pixels scaled back to the screen's, compared with the headless picture; "" when they agree.
  std::string shows(const ColourPicture& expected) {
    std::string ppm = x_command("import -window " + window + " -depth 8 ppm:- 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Trouble with the screenshot is returned as text like any mismatch, so wait_for_picture
    // simply tries again.
    if (magic != "P6" || maximum != 255) return "no screenshot";
    in.get();
    size_t offset = static_cast<size_t>(in.tellg());
    if (ppm.size() < offset + static_cast<size_t>(width) * height * 3) return "short screenshot";
    // The largest whole factor that fits both ways. A 1300 x 1000 window and a 640 x 480 picture
    // give min(2, 2) = 2, with margins of (1300 - 1280) / 2 = 10 at the left and (1000 - 960) / 2
    // = 20 at the top.
    int factor = std::min(width / expected.width, height / expected.height);
    if (factor < 1) return "window smaller than the screen";
    int left = (width - expected.width * factor) / 2, top = (height - expected.height * factor) / 2;
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x) {
        // Samples the top left pixel of each factor x factor block. With the numbers above,
        // picture pixel (3, 1) is read at window pixel (16, 22), which is 22 * 1300 + 16 = 28616
        // pixels into the data.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(ppm.data()) + offset +
                           (static_cast<size_t>(top + y * factor) * width + left + x * factor) * 3;
        int c = colour_number(p[0], p[1], p[2]);
        if (c != expected.colours[static_cast<size_t>(y) * expected.width + x])
          return "first difference at pixel " + std::to_string(x) + "," + std::to_string(y);
      }
    return "";
  }

  std::string wait_for_picture(const std::string& name, double seconds = 20) {
    ColourPicture expected = read_png(shared_dir / "shots" / (name + ".png"));
    // A missing reference picture can never match, so it is reported at once instead of after the
    // full wait.
    if (expected.colours.empty()) return "no headless picture " + name;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::string last;
    // Compares at least once, however short the time, and keeps the latest mismatch for the
    // failure message.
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
    // The exit page has no headless shot, so that state is recognised by what the window program
    // has printed. strcmp is needed because == would compare addresses.
    if (std::strcmp(s.picture, "final") != 0) return wait_for_picture(s.picture);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // Waits for the length first and compares once afterwards, so a page that is only partly
    // written is not taken for a wrong one.
    while (file_text(dir / "window.out").size() < exit_page.size() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return file_text(dir / "window.out") == exit_page ? "" : "the exit page was not printed";
  }

  void close_window() {
#ifdef TQ_HAVE_XLIB
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    ASSERT_NE(x11, nullptr);
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(x11, "XInternAtom"));
    auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(::dlsym(x11, "XSendEvent"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
    Display* connection = open_display(display.c_str());
    ASSERT_NE(connection, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = intern_atom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The window reads the request from the first data word of a WM_PROTOCOLS message; format 32
    // says that the data are longs.
    event.xclient.data.l[0] = static_cast<long>(intern_atom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window.
    send_event(connection, std::stoul(window), False, NoEventMask, &event);
    // This also flushes the event, which until now may only be queued on this side.
    close_display(connection);
    ::dlclose(x11);
#else
    GTEST_SKIP() << "no X11 headers to ask the window to close";
#endif
  }

  // After the window was told to stop: status 0 in time, the exit page printed once, the locks given back.
  void expect_clean_end() {
    EXPECT_EQ(finish(pid, 5), 0) << file_text(dir / "window.err");
    // The process has been reaped, so TearDown must not signal its number again.
    pid = -1;
    // Full equality also proves that the page was printed once: a second copy would make the file
    // longer.
    EXPECT_EQ(file_text(dir / "window.out"), exit_page);
    std::string err = file_text(dir / "window.err");
    // The starting values differ, so numbers that were not read could not pass as equal.
    int locks = -1, desktop = -2;
    size_t at = err.find("torval-quine: locks at the end ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "torval-quine: locks at the end %d, the desktop's %d", &locks, &desktop), 2) << err;
    EXPECT_EQ(locks, desktop) << "the keyboard locks were not given back";
  }

  static inline std::string skip_reason, display, exit_page;
  static inline fs::path shared_dir;
  static inline pid_t xvfb_pid = -1;
  fs::path dir;
  pid_t pid = -1;
  std::string window;
};

TEST_F(WindowEndsTest, EveryStopAtEveryStateEndsWithTheExitPage) {
  struct Stop {
    const char* name;
    int signal;  // 0: the window is closed
  } stops[] = {{"closed", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
  // Nine states and three ways to stop make 27 runs, each with a new window. The trace names the
  // pair, which a failure inside the helpers would not show.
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
    // Checked before the window is closed, so an Esc that failed to leave is caught here and not
    // hidden by the close that follows.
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
  // The typing command has returned by now, so this key is queued behind all the others.
  type("plus");
  // Ten seconds have to cover working through the whole backlog as well as drawing the section.
  EXPECT_EQ(wait_for_picture("crossnumber", 10), "");
  ::kill(pid, SIGTERM);
  // The program must still answer SIGTERM in the usual time after the burst.
  expect_clean_end();
}

}  // namespace
