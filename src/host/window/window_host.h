// The window host: shows the screen in a desktop window, filling the largest
// 4:3 area of it, and delivers the keys typed into it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "display/display_host.h"
#include "host/common/picture_fit.h"
#include "host/window/window_presenters.h"

struct SDL_Window;
union SDL_Event;

constexpr const char* window_title = "The Canadian TORVAL-QUINE - Volume 1, Number 7";
// The title while the window keeps the exit page after the run.
constexpr const char* exit_page_title = "The Canadian TORVAL-QUINE - any key or closing the window ends it";

// Makes SIGINT and SIGTERM (unless inherited as ignored) end the run: their handlers only set a flag that the
// host's waits look at, and wake the wait that is under way.
void install_stop_signals();

// The window's icon: size x size colour numbers, row by row; a number that is none of the palette's sixteen is
// transparent. The host reads it only while it opens.
struct WindowIcon {
  int size = 0;
  const uint8_t* colours = nullptr;
};

// A window's place on its display and its size.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

class WindowHost : public DisplayHost {
 public:
  // Opens the window on a real display (an off-screen or dummy video driver only when SDL_VIDEODRIVER names it), with
  // `icon` as its icon; returns null with a message in `error`, naming the display, when there is none to open it on.
  static std::unique_ptr<WindowHost> open(ScalingChoice choice, WindowIcon icon, std::string& error);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The Num Lock and Caps Lock bits of the shift-state byte, as the desktop's locks stand.
  int desktop_lock_bits() const;
  // The desktop's locks as they stand.
  HostLocks desktop_locks() const;

  // Shows the screen when it changed and delivers the presses that arrived; waits as `wait` says, and a poll that
  // finds no key and nothing new to show waits for the next press, since nothing else can change the screen.
  // reader_closed once the window is closed, the window is lost (its display gone, or the window destroyed from
  // outside) or a stop signal arrived.
  KeyWaitResult await_keys(HostWait& wait) override;
  // Called in each wait once the screen is shown (or had nothing new to show), before the host waits for the
  // reader: where a kept run keeps the keys that led to that screen.
  void on_screen_shown(std::function<void()> shown) { screen_shown_ = std::move(shown); }

  // Says `notice` (one line about the kept run) in the window's title, after the magazine's name.
  void say_in_title(const std::string& notice);

  // After the run: shows the screen until a key is pressed, the window is closed or lost or a stop signal arrives.
  void show_until_key(const DisplayState& display);

  bool closed() const { return closed_; }

  // Whether the window was lost: the connection to its display broken, or the window destroyed by another client
  // (not closed as a reader closes it, which asks the program); then the line that says which.
  bool window_lost() const;
  std::string window_lost_message() const;

 private:
  WindowHost() = default;
  std::function<void()> screen_shown_;
  // A step of open: the window's least size the screen's, its largest its display's (the screen at `factor` where
  // the display's size is not known).
  void set_size_limits(int factor);
  // A step of open, the presenter: the window's own buffer where the renderer would be SDL's software one and the
  // buffer takes 32-bit pixels, else a streaming texture; returns the pixel format the picture is written in, or 0
  // with SDL's message in `error` when there is neither.
  uint32_t choose_presenter(std::string& error);
  // One event during a key wait: a key's presses go to the wait, the window's own events as below.
  void handle_event(HostWait& wait, const SDL_Event& event);
  // The window's own events (closing, resizing, exposing, getting the keyboard), during the wait `wait` or, when
  // null, after the run.
  void handle_window_event(HostWait* wait, const SDL_Event& event);
  // Hands every event that has arrived to handle_event.
  void deliver_events(HostWait& wait);
  void wait_for_event();
  // Converts the rows that changed since the last frame (all of a screen of another size) and presents them; the
  // caller tells the display layer that the screen has been shown.
  void show_screen(const DisplayState& display);
  // Puts the picture in the window: all of it when `whole_window`, else what changed since the last frame.
  void present(bool whole_window);
  void keep_within_display();
  void toggle_full_screen();
  void toggle_own_full_screen();
  bool stopping() const;
  // Whether the connection is gone: no call may then be made on it.
  bool display_lost() const;

  SDL_Window* window_ = nullptr;
  // How the picture reaches the window, chosen when it opens: its own buffer, or a texture through the renderer.
  std::variant<SurfacePresenter, TexturePresenter> presenter_;
  // SDL made the window's buffer anew (after a resize), with nothing in it: it is drawn again whole.
  bool surface_renewed_ = true;
  ShownScreen shown_;
  PictureStyle picture_;
  int connection_fd_ = -1;  // the X connection, waited on directly; -1 where SDL's own waits serve
  std::string display_name_;
  bool report_frames_ = false;
  bool closed_ = false;
  bool drop_next_text_ = false;  // the last key down types nothing of its own: its text event is dropped
  bool focus_seen_ = false;
  // Full screen made by the host itself, where no window manager makes it (the window over the whole display): the
  // place and size the window had before. Empty otherwise.
  std::optional<WindowPlace> windowed_;
  bool first_frame_shown_ = false;
};
