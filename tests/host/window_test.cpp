// The window host from outside, in a real window on a virtual X server: what it shows after each key, pixel for
// pixel against the headless runner's pictures of the same moments, and how it ends. Skipped when the X server
// or its tools are missing.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
// Set only when the Xlib header is present. close_window needs its types and macros from there,
// but looks the functions up at run time, so these calls need no link against libX11.
#define TQ_HAVE_XLIB 1
#endif

#include "host/picture.h"

// POSIX leaves declaring this to the program. start copies a filtered version of it, while Xvfb
// receives it unchanged.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string window_program = std::string(TQ_BINARY_DIR) + "/src/host/window/torval-quine";
const std::string headless_program = std::string(TQ_BINARY_DIR) + "/src/host/torval-quine-headless";

// A file that cannot be opened gives "", so window_output can poll a file that may not exist yet.
std::string file_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Looks for an executable in the PATH directories without running it. Empty PATH entries are
// passed over, and an unset PATH finds nothing.
bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Starts a program with extra environment settings (NAME=value; "NAME=" alone removes NAME), standard output and
// error to files, and SIGINT and SIGTERM at their default actions.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& settings, const fs::path& out,
            const fs::path& err) {
  std::vector<std::string> env;
  // An inherited entry is dropped when it matches a setting up to and including the '='.
  // "DISPLAY=:5" compares eight characters, so it replaces DISPLAY but leaves a longer name such
  // as DISPLAY_X alone. Every setting must therefore contain a '='.
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& s : settings)
      if (entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  // A setting that ends in '=' has already removed the inherited entry above and adds nothing
  // here. Settings must not be empty, because back() is called on each.
  for (const std::string& s : settings)
    if (s.back() != '=') env.push_back(s);
  // Both arrays hold bare pointers into the strings of argv and env and end in a null pointer, as
  // exec requires. Neither source may change until posix_spawn has returned.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC empties the files at every start, so a test that starts the window several times in
  // one directory compares the output of the latest run only.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // An ignored signal stays ignored across exec, and a shell may start background jobs with SIGINT
  // ignored. Resetting both lets the signal tests behave the same however the test binary was
  // launched. The set has no effect without the POSIX_SPAWN_SETSIGDEF flag.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno. The program path is used as
  // given, with no PATH search.
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Waits for a process to end; its exit status, or -1 when it was killed or did not end in time (then it is
// killed).
int finish(pid_t pid, double seconds) {
  // With 0 seconds the deadline has normally passed by the first check, so the process is killed
  // straight away; TearDown relies on this. The waitpid after the kill reaps the child so that no
  // zombie remains.
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (Clock::now() < deadline) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// The colour numbers of a picture, read back through the palette (-1 for a colour outside it).
struct ColourPicture {
  int width = 0, height = 0;
  std::vector<int> colours;
};

// Inverts palette_rgb by trying the 16 colours in order; if two entries were equal, the lower
// number would be returned.
int colour_number(uint8_t r, uint8_t g, uint8_t b) {
  for (int c = 0; c < 16; ++c) {
    uint8_t pr, pg, pb;
    palette_rgb(c, pr, pg, pb);
    if (pr == r && pg == g && pb == b) return c;
  }
  return -1;
}

// On failure the result stays 0 x 0 with no colours, since the size is filled in only after all
// pixels were read. wait_for_picture takes empty colours to mean there is no picture.
ColourPicture read_png(const fs::path& file) {
  ColourPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return picture;
  // Asks libpng to convert whatever the file stores to three bytes per pixel. The row stride of 0
  // passed below means tightly packed rows, which the loop over rgb depends on.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) picture.colours.push_back(colour_number(rgb[i], rgb[i + 1], rgb[i + 2]));
  return picture;
}

// The window's pixels as a binary PPM from ImageMagick's import.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The command goes through the shell, so variable prefixes and redirections work. Output is
// appended by length and may hold zero bytes, as a PPM does. The exit status is not looked at: a
// failed command shows up only through its output.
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

// A picture of the window scaled back to the screen's pixels; "" or what is wrong with it: every screen pixel
// must be a whole block of one colour, centred, with black around the picture.
std::string unscale(const Screenshot& shot, int width, int height, int& factor, ColourPicture& out) {
  // The smaller of the two whole quotients, so the picture fits both ways. A 640 x 480 screen in a
  // 1000 x 700 window gives min(1, 1) = 1, with left = 180 and top = 110. Width and height must
  // not be zero.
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
        // Colour 0 is the palette's black. A colour outside the palette gives -1 and fails here
        // too.
        if (c != 0) return "not black around the picture at window pixel " + std::to_string(x) + "," + std::to_string(y);
        continue;
      }
      int sx = (x - left) / factor, sy = (y - top) / factor;
      int& cell = out.colours[static_cast<size_t>(sy) * width + sx];
      // The scan runs row by row from the top left, so a block's corner is met before its other
      // pixels: it sets the cell and the rest must agree. With factor 2 and no border, window
      // pixel 4,6 sets screen pixel 2,3, and 5,6, 4,7 and 5,7 are compared with it. A block evenly
      // outside the palette passes as -1 and is left to the comparison with the expected picture.
      if ((x - left) % factor == 0 && (y - top) % factor == 0) cell = c;
      else if (cell != c)
        return "screen pixel " + std::to_string(sx) + "," + std::to_string(sy) + " is not one colour at window pixel " +
               std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

std::string first_colour_difference(const ColourPicture& expected, const ColourPicture& actual) {
  // Sizes are compared first so that one index is valid in both pictures. Position comes from that
  // index: at width 640, index 645 is pixel 5,1.
  if (expected.width != actual.width || expected.height != actual.height)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  for (size_t i = 0; i < expected.colours.size(); ++i)
    if (expected.colours[i] != actual.colours[i])
      return "first difference at pixel " + std::to_string(i % expected.width) + "," +
             std::to_string(i / expected.width) + ": colour " + std::to_string(actual.colours[i]) + ", expected " +
             std::to_string(expected.colours[i]);
  return "";
}

// One Xvfb serves the whole suite, while each test has its own directory and window process.
// Within a test, headless must run before wait_for_picture, which reads the pictures it saved, and
// start_window must run before anything that types, takes screenshots or closes the window.
class WindowHostTest : public ::testing::Test {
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
    // Xvfb picks a free display number itself and writes it, followed by a newline, to the
    // descriptor named by -displayfd. The child inherits the pipe's write end because pipe sets no
    // close-on-exec flag.
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Without -noreset the server would reset whenever its last client disconnects, and the
    // xdotool and import calls come and go as clients. The screen size matters to the tests, which
    // expect a window scaled to fit it.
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
    // Each byte may take up to ten seconds. The parent has closed its write end, so an Xvfb that
    // dies early ends the loop with end of file instead of a full wait.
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
  }

  static void TearDownTestSuite() {
    if (xvfb_pid > 0) {
      ::kill(xvfb_pid, SIGTERM);
      ::waitpid(xvfb_pid, nullptr, 0);
    }
  }

  void SetUp() override {
    // Skipping here leaves the test body unrun, but TearDown still runs, with dir empty and pid at
    // -1; its two checks allow for that.
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    dir = fs::temp_directory_path() / ("tq-window-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
  }

  void TearDown() override {
    // Only a process left over by a test that stopped early is killed here. Tests set pid back to
    // -1 after finish, since a reaped process number may be reused by another process.
    if (pid > 0) finish(pid, 0);
    if (!dir.empty()) fs::remove_all(dir);
  }

  std::string x_command(const std::string& command) { return command_output("DISPLAY=" + display + " " + command); }

  // The headless runner's pictures and exit page for a key script.
  std::string headless(const std::string& script) {
    pid_t h = start({headless_program, "--keys", script, "--shots", (dir / "shots").string()}, {},
                    dir / "headless.out", dir / "headless.err");
    EXPECT_EQ(finish(h, 60), 0) << file_text(dir / "headless.err");
    return file_text(dir / "headless.out");
  }

  void start_window(const std::vector<std::string>& settings = {}) {
    // Removing WAYLAND_DISPLAY keeps SDL from opening the window on the developer's own desktop
    // instead of the virtual server.
    std::vector<std::string> all = {"DISPLAY=" + display, "SDL_RENDER_DRIVER=software", "WAYLAND_DISPLAY="};
    all.insert(all.end(), settings.begin(), settings.end());
    pid = start({window_program}, all, dir / "window.out", dir / "window.err");
    ASSERT_GT(pid, 0);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    // The search runs only while window is empty, so a test that starts a second window must clear
    // it first. If several windows match, the first identifier is taken.
    while (window.empty() && Clock::now() < deadline) {
      std::istringstream ids(x_command("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
      ids >> window;
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(window.empty()) << "no window appeared; " << file_text(dir / "window.err");
    // xdotool key, as used by type, sends keys to whichever window has the focus, so it is set
    // explicitly before any typing.
    x_command("xdotool windowfocus --sync " + window);
  }

  Screenshot screenshot() {
    Screenshot shot;
    std::string ppm = x_command("import -window " + window + " -depth 8 ppm:- 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int maximum = 0;
    in >> magic >> shot.width >> shot.height >> maximum;
    if (magic != "P6" || maximum != 255) return {};
    // Exactly one whitespace byte separates the PPM header from the pixels. Skipping more could
    // swallow pixel bytes that happen to look like whitespace.
    in.get();
    size_t start = static_cast<size_t>(in.tellg());
    // Output shorter than the header promises gives an empty screenshot, which wait_for_picture
    // treats as a reason to try again.
    if (ppm.size() < start + static_cast<size_t>(shot.width) * shot.height * 3) return {};
    shot.rgb.assign(ppm.begin() + static_cast<long>(start), ppm.end());
    return shot;
  }

  // Waits until the window shows the headless picture NAME; "" or the last difference seen.
  std::string wait_for_picture(const std::string& name, double seconds = 20) {
    ColourPicture expected = read_png(dir / "shots" / (name + ".png"));
    if (expected.colours.empty()) return "no headless picture " + name;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::string last = "no screenshot";
    do {
      Screenshot shot = screenshot();
      if (!shot.rgb.empty()) {
        int factor = 0;
        ColourPicture actual;
        last = unscale(shot, expected.width, expected.height, factor, actual);
        if (last.empty()) last = first_colour_difference(expected, actual);
        if (last.empty()) {
          // Recorded only on a match, so a test can check the scale and window size belonging to
          // the picture it just waited for.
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

  // Takes xdotool key names separated by spaces, which the shell splits into arguments: "x x a" is
  // three key presses.
  void type(const std::string& keys) { x_command("xdotool key --delay 30 " + keys); }

  // Waits for the window's standard output to hold the whole exit page.
  std::string window_output(size_t expected_size) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    std::string out;
    // Waits for at least the expected size and returns whatever is there, even after a timeout, so
    // the caller's comparison shows missing or surplus text.
    while ((out = file_text(dir / "window.out")).size() < expected_size && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return out;
  }

  // Asks the window to close, as a window manager's close button does.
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
    // Format 32 selects the data.l members: the first holds the WM_DELETE_WINDOW atom and the
    // second a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_atom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window. XSendEvent only queues the request; XCloseDisplay flushes it, so the connection must
    // be closed before the library is unloaded.
    send_event(connection, std::stoul(window), False, NoEventMask, &event);
    close_display(connection);
    ::dlclose(x11);
#else
    GTEST_SKIP() << "no X11 headers to ask the window to close";
#endif
  }

  static inline std::string skip_reason, display;
  static inline pid_t xvfb_pid = -1;
  fs::path dir;
  pid_t pid = -1;
  // The X window identifier as decimal text, as xdotool prints it; empty until start_window has
  // found the window.
  std::string window;
  int last_factor = 0, last_window_width = 0, last_window_height = 0;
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
  // A resized window keeps the picture whole-pixel and centred: 1000 x 700 holds it once, with black around it.
  x_command("xdotool windowsize --sync " + window + " 1000 700");
  EXPECT_EQ(wait_for_picture("section"), "");
  // 1000 / 640 and 700 / 480 both round down to 1, so the picture sits at 180,110 with black on
  // all sides.
  EXPECT_EQ(last_factor, 1);
  type("plus");
  EXPECT_EQ(wait_for_picture("next"), "");
  type("Up");
  EXPECT_EQ(wait_for_picture("moved"), "");
  type("q");
  EXPECT_EQ(wait_for_picture("left"), "");
  type("Escape");
  // The key script has no shot of this name, so the test relies on the headless runner saving
  // "final" by itself.
  EXPECT_EQ(wait_for_picture("final"), "");  // the text screen, 640 x 400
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
  // One page serves all the cases, so the test also requires the exit page to be the same wherever
  // the program was stopped.
  std::string exit_page = headless("{shot title} x x a {shot section} {Esc}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.clear();
    start_window();
    if (*c.keys) type(c.keys);
    // Here the wait is on standard output, so the signal arrives only once the whole page has been
    // written. The check after the exit then fails if the page is written a second time.
    if (std::strcmp(c.picture, "final") == 0) {
      std::string out = window_output(exit_page.size());
      ASSERT_EQ(out, exit_page);
    } else {
      ASSERT_EQ(wait_for_picture(c.picture), "");
    }
    if (c.signal != 0) ::kill(pid, c.signal);
    else close_window();
    // finish returns -1 for a process killed by a signal, so 0 requires the window host to catch
    // SIGINT and SIGTERM and exit normally.
    EXPECT_EQ(finish(pid, 5), 0) << file_text(dir / "window.err");
    pid = -1;
    EXPECT_EQ(file_text(dir / "window.out"), exit_page);
  }
}

// Uses no fixture, because it needs neither Xvfb nor the X tools.
TEST(WindowHost, WithoutADisplaySaysSoAndNamesTheHeadlessRunner) {
  if (::access(window_program.c_str(), X_OK) != 0) GTEST_SKIP() << "torval-quine is not built";
  fs::path dir = fs::temp_directory_path() / ("tq-window-" + std::to_string(::getpid()) + "-no-display");
  fs::create_directories(dir);
  // SDL_VIDEODRIVER is removed as well, since an inherited value could select a driver that works
  // without a display.
  pid_t pid = start({window_program}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, dir / "window.out",
                    dir / "window.err");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(finish(pid, 10), 1);
  std::string err = file_text(dir / "window.err");
  EXPECT_NE(err.find("torval-quine-headless"), std::string::npos) << err;
  // The message must be a single line, counted by its newlines.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(file_text(dir / "window.out"), "");
  fs::remove_all(dir);
}

}  // namespace
