#include "host/desktop_harness.h"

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
#include <fstream>
#include <sstream>
#include <thread>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define TQ_HAVE_XLIB 1
#endif

#include "host/common/screen_colours.h"
#include "support/png_file.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string file_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& settings, const fs::path& out,
            const fs::path& err) {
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

int finish(pid_t pid, double seconds) {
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

int run_headless(const std::string& script, const fs::path& dir) {
  pid_t h = start({headless_program, "--keys", script, "--shots", (dir / "shots").string()}, {}, dir / "headless.out",
                  dir / "headless.err");
  return finish(h, 60);
}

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

VirtualDisplay start_virtual_display(const std::string& size) {
  VirtualDisplay x;
  int fds[2];
  if (::pipe(fds) != 0) return x;
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp",
                                   "-screen", "0", size + "x24"};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnp(&x.pid, "Xvfb", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  std::string number;
  char c;
  while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) x.name = ":" + number;
  return x;
}

void stop_virtual_display(VirtualDisplay& x) {
  if (x.pid > 0) {
    ::kill(x.pid, SIGTERM);
    ::waitpid(x.pid, nullptr, 0);
  }
  x = {};
}

std::string start_desktop(VirtualDisplay& x, const std::string& size) {
  if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("import")) return "Xvfb, xdotool or import is not installed";
  if (::access(window_program.c_str(), X_OK) != 0 || ::access(headless_program.c_str(), X_OK) != 0)
    return "torval-quine or torval-quine-headless is not built";
  x = start_virtual_display(size);
  return x.name.empty() ? "Xvfb did not start" : "";
}

std::string x_command(const std::string& display, const std::string& command) {
  return command_output("DISPLAY=" + display + " " + command);
}

std::string wait_for_window(const std::string& display, pid_t pid) {
  std::string window;
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (window.empty() && Clock::now() < deadline) {
    std::istringstream ids(x_command(display, "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    ids >> window;
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!window.empty()) x_command(display, "xdotool windowfocus --sync " + window);
  return window;
}

Screenshot screenshot(const std::string& display, const std::string& window) {
  Screenshot shot;
  std::string ppm = x_command(display, "import -window " + window + " -depth 8 ppm:- 2>/dev/null");
  std::istringstream in(ppm);
  std::string magic;
  int maximum = 0;
  in >> magic >> shot.width >> shot.height >> maximum;
  if (magic != "P6" || maximum != 255) return {};
  in.get();
  size_t start = static_cast<size_t>(in.tellg());
  if (ppm.size() < start + static_cast<size_t>(shot.width) * shot.height * 3) return {shot.width, shot.height, {}};
  shot.rgb.assign(ppm.begin() + static_cast<long>(start), ppm.end());
  return shot;
}

void close_window(const std::string& display, const std::string& window) {
#ifdef TQ_HAVE_XLIB
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
  ASSERT_NE(x11, nullptr);
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
  auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(x11, "XInternAtom"));
  auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(::dlsym(x11, "XSendEvent"));
  auto get_protocols = reinterpret_cast<Status (*)(Display*, Window, Atom**, int*)>(::dlsym(x11, "XGetWMProtocols"));
  auto free_data = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFree"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
  Display* connection = open_display(display.c_str());
  ASSERT_NE(connection, nullptr);
  // The window takes two protocols of the window manager's: the ping, and the request to close, which a window
  // manager sends when the reader closes the window. The request is the one that is not the ping.
  Window target = std::stoul(window);
  Atom ping = intern_atom(connection, "_NET_WM_PING", False);
  Atom* protocols = nullptr;
  int count = 0;
  Atom close_request = None;
  if (get_protocols(connection, target, &protocols, &count) != 0) {
    for (int i = 0; i < count && close_request == None; ++i)
      if (protocols[i] != ping) close_request = protocols[i];
    free_data(protocols);
  }
  EXPECT_NE(close_request, static_cast<Atom>(None)) << "the window takes no request to close";
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = intern_atom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(close_request);
  event.xclient.data.l[1] = CurrentTime;
  if (close_request != None) send_event(connection, target, False, NoEventMask, &event);
  close_display(connection);
  ::dlclose(x11);
#else
  (void)display;
  (void)window;
  GTEST_SKIP() << "no X11 headers to ask the window to close";
#endif
}

int colour_number(uint8_t r, uint8_t g, uint8_t b) {
  for (int c = 0; c < 16; ++c) {
    uint8_t pr, pg, pb;
    palette_rgb(c, pr, pg, pb);
    if (pr == r && pg == g && pb == b) return c;
  }
  return -1;
}

std::string first_difference(const ColourPicture& expected, const ColourPicture& actual) {
  if (expected.width != actual.width || expected.height != actual.height)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  for (size_t i = 0; i < expected.colours.size(); ++i)
    if (expected.colours[i] != actual.colours[i]) {
      std::ostringstream out;
      out << "first difference at pixel (" << i % expected.width << "," << i / expected.width << "): expected colour "
          << expected.colours[i] << ", got " << actual.colours[i];
      return out.str();
    }
  return "";
}

int replayed_shot_back(const fs::path& shots, size_t sent, const ColourPicture& replayed, std::string& why) {
  auto shot = [&](size_t n) { return read_png(shots / ("s" + std::to_string(n) + ".png")); };
  const std::string at_last = first_difference(shot(sent), replayed);
  if (at_last.empty()) return 0;
  const std::string one_before = first_difference(shot(sent - 1), replayed);
  if (one_before.empty()) return 1;
  why = at_last + "; " + one_before;
  return -1;
}

ColourPicture read_png(const fs::path& file) {
  ColourPicture picture;
  const PngPicture png = read_png_file(file);
  if (!png.whole) return picture;
  picture.width = png.width;
  picture.height = png.height;
  for (const PngColour& c : png.colours) picture.colours.push_back(colour_number(c.red, c.green, c.blue));
  return picture;
}
