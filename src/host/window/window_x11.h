// The window's X connection, where SDL runs on X: what the host waits on, and the end of the connection. Kept in
// its own file so that the X headers stay out of the host's.
#pragma once

struct SDL_Window;

// Takes over the X connection of the window, if it has one: a lost connection (the server gone, the socket broken)
// no longer ends the process from inside the X library, but only marks the display as lost; the window destroyed
// by another client (as `xdotool windowclose` does) no longer ends it with an X error, but marks the window as
// destroyed. Returns the connection's file descriptor, or -1 when the window is not on X.
int x11_attach(SDL_Window* window);

// Whether the X library holds events already read from the connection (a wait on its descriptor would not see
// them). False once the display is lost.
bool x11_events_queued();

// Whether the connection was lost; no X call may be made after that.
bool x11_display_lost();

// Whether the window was destroyed from outside: its destruction seen among the connection's events, or an X error
// about it. The connection itself still works.
bool x11_window_destroyed();

// Whether the window's display has a window manager that makes a window full screen when asked
// (_NET_WM_STATE_FULLSCREEN, announced by a running manager); true where the window is not on X, where the
// window system itself does it.
bool x11_full_screen_managed(SDL_Window* window);
