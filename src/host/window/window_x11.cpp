#include "host/window/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(TQ_HAVE_X11)
#include <X11/Xatom.h>

namespace {

Display* attached = nullptr;
Window attached_window = 0;
volatile std::sig_atomic_t lost = 0;
bool destroyed = false;
XErrorHandler earlier_error_handler = nullptr;

// Called by the X library for an error that a request caused. A window destroyed by another client leaves
// requests about it in flight (SDL's own among them), each failing with BadWindow or BadDrawable: these only mark
// the window as destroyed. Every other error goes to the handler that was there before (SDL's, then the X
// library's, which ends the process).
int on_x_error(Display* display, XErrorEvent* error) {
  if (display == attached && attached_window != 0 && error->resourceid == attached_window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    destroyed = true;
    return 0;
  }
  return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}

// Sees every X event that SDL reads (as SDL's window-manager events, which nothing else asks for) for the
// destruction of the window, and drops them: SDL has made its own events of them.
int watch_for_destruction(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (message != nullptr && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify &&
      message->msg.x11.event.xdestroywindow.window == attached_window)
    destroyed = true;
  return 0;
}

// Called by the X library when a connection breaks. For the window's own connection the run then ends as any
// other end does; SDL's other connections (it keeps one for requests from other threads, which this program
// never makes) cannot be ended that way.
int on_io_error(Display* display) {
#ifdef TQ_HAVE_XIO_EXIT_HANDLER
  if (display == attached) {
    lost = 1;
    return 0;
  }
#else
  (void)display;
#endif
  std::fputs("torval-quine: the connection to the display was lost\n", stderr);
  std::_Exit(1);
}

#ifdef TQ_HAVE_XIO_EXIT_HANDLER
// What the X library does after the handler above: where it would end the process, it now returns, and every
// later call on the connection returns at once.
void on_io_exit(Display*, void*) { lost = 1; }
#endif

}  // namespace

int x11_attach(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  attached = info.info.x11.display;
  attached_window = info.info.x11.window;
  XSetIOErrorHandler(on_io_error);
  earlier_error_handler = XSetErrorHandler(on_x_error);
  SDL_SetEventFilter(watch_for_destruction, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#ifdef TQ_HAVE_XIO_EXIT_HANDLER
  XSetIOErrorExitHandler(attached, on_io_exit, nullptr);
  return ConnectionNumber(attached);
#else
  // Without an exit handler the X library ends the process once the handler returns: there is nothing to wait
  // on safely but SDL's own waits.
  return -1;
#endif
}

bool x11_events_queued() { return attached != nullptr && !lost && XEventsQueued(attached, QueuedAfterFlush) > 0; }

bool x11_display_lost() { return lost != 0; }

bool x11_window_destroyed() { return destroyed; }

namespace {

// The values of a root window's property of type `type` (AnyPropertyType: of any type) in 32-bit items, at most
// `longest` of them.
std::vector<unsigned long> root_property(Display* display, const char* name, Atom type, long longest) {
  std::vector<unsigned long> values;
  Atom property = XInternAtom(display, name, True);
  if (property == None) return values;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, longest, False, type, &actual_type,
                         &actual_format, &count, &after, &data) == Success &&
      data != nullptr) {
    if ((type == AnyPropertyType || actual_type == type) && actual_format == 32) {
      const unsigned long* items = reinterpret_cast<const unsigned long*>(data);  // format 32 comes as longs
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

}  // namespace

bool x11_full_screen_managed(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  if (lost) return false;
  Display* display = info.info.x11.display;
  // A running manager names its check window on the root; what it supports stays behind when it has gone.
  if (root_property(display, "_NET_SUPPORTING_WM_CHECK", AnyPropertyType, 1).empty()) return false;
  Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (full_screen == None) return false;
  for (unsigned long atom : root_property(display, "_NET_SUPPORTED", XA_ATOM, 4096))
    if (atom == full_screen) return true;
  return false;
}

#else

int x11_attach(SDL_Window*) { return -1; }
bool x11_events_queued() { return false; }
bool x11_display_lost() { return false; }
bool x11_window_destroyed() { return false; }

bool x11_full_screen_managed(SDL_Window*) { return true; }

#endif
