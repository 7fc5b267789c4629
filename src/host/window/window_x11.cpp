#include "host/window/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(TQ_HAVE_X11)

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

#else

int x11_attach(SDL_Window*) { return -1; }
bool x11_events_queued() { return false; }
bool x11_display_lost() { return false; }
bool x11_window_destroyed() { return false; }

#endif
