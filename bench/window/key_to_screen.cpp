// Key-to-screen latency of a window on an X server: presses keys into it through the XTEST extension and times
// each press until the window's contents next change (a DAMAGE report). Prints the median and the 90th percentile.
//
// usage: key_to_screen window-id first-key second-key count
//   The keys (X key names, such as Right and Left) are pressed in turn, `count` presses in all, 50 ms apart.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Waits up to `limit_ms` for a damage report on the window; its arrival time, or -1.
double wait_for_damage(Display* display, int damage_event, double limit_ms) {
  double deadline = now_ms() + limit_ms;
  while (true) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damage_event + XDamageNotify) return now_ms();
    }
    double left = deadline - now_ms();
    if (left <= 0) return -1;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left) + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: key_to_screen window-id first-key second-key count\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "key_to_screen: cannot open the display\n");
    return 1;
  }
  int damage_event = 0, damage_error = 0, xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error) ||
      !XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor)) {
    std::fprintf(stderr, "key_to_screen: the X server lacks DAMAGE or XTEST\n");
    return 1;
  }
  Window window = std::strtoul(argv[1], nullptr, 0);
  KeyCode keys[2] = {XKeysymToKeycode(display, XStringToKeysym(argv[2])),
                     XKeysymToKeycode(display, XStringToKeysym(argv[3]))};
  int count = std::atoi(argv[4]);
  Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  std::vector<double> latencies;
  int missed = 0;
  for (int i = 0; i < count; ++i) {
    wait_for_damage(display, damage_event, 50);  // let the last frame settle, and pace the presses
    XDamageSubtract(display, damage, None, None);
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    double pressed = now_ms();
    XTestFakeKeyEvent(display, keys[i % 2], True, CurrentTime);
    XTestFakeKeyEvent(display, keys[i % 2], False, CurrentTime);
    XFlush(display);
    double shown = wait_for_damage(display, damage_event, 1000);
    if (shown < 0) ++missed;
    else latencies.push_back(shown - pressed);
  }
  if (latencies.empty()) {
    std::fprintf(stderr, "key_to_screen: the window never changed\n");
    return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("key to screen over %zu presses: median %.2f ms, 90th percentile %.2f ms%s\n", latencies.size(),
              latencies[latencies.size() / 2], latencies[latencies.size() * 9 / 10],
              missed ? " (some presses changed nothing)" : "");
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
