// The window host: shows the screen in a desktop window, filling the largest
// 4:3 area of it, and delivers the keys typed into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display_host.h"
#include "host/picture_fit.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

constexpr const char* window_title = "The Canadian TORVAL-QUINE - Volume 1, Number 7";
// The title while the window keeps the exit page after the run.
constexpr const char* exit_page_title = "The Canadian TORVAL-QUINE - any key or closing the window ends it";

// Makes SIGINT and SIGTERM (unless inherited as ignored) end the run: their handlers only set a flag that the
// host's waits look at, and wake the wait that is under way.
void install_stop_signals();

// The small maple leaf as an icon: red on transparent, cropped to the leaf and centred in a square.
// Pixels are 0xAARRGGBB, row by row.
std::vector<uint32_t> leaf_icon_pixels(int& size);

class WindowHost : public DisplayHost {
 public:
  // Opens the window on a real display (an off-screen or dummy video driver only when SDL_VIDEODRIVER names it);
  // returns null with a message in `error`, naming the display, when there is none to open it on.
  static std::unique_ptr<WindowHost> open(ScalingChoice choice, std::string& error);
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

  // After the run: shows the screen until a key is pressed, the window is closed or lost or a stop signal arrives.
  void show_until_key(const DisplayState& display);

  bool closed() const { return closed_; }

  // Whether the window was lost: the connection to its display broken, or the window destroyed by another client
  // (not closed as a reader closes it, which asks the program); then the line that says which.
  bool window_lost() const;
  std::string window_lost_message() const;

 private:
  WindowHost() = default;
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
  void present_in_window_surface(bool whole_window);
  void keep_within_display();
  void toggle_full_screen();
  void toggle_own_full_screen();
  bool stopping() const;
  // Whether the connection is gone: no call may then be made on it.
  bool display_lost() const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t texture_format_ = 0;
  // Without a renderer: the window's own buffer is drawn into directly (its pixel format, nonzero), and what it
  // holds.
  uint32_t window_surface_format_ = 0;
  const void* drawn_surface_ = nullptr;
  bool surface_renewed_ = true;
  int drawn_width_ = 0, drawn_height_ = 0;
  PictureFit drawn_fit_;
  std::vector<uint32_t> enlarged_;  // the screen at whole factors, for sharp scaling
  int enlarged_width_ = 0;
  int texture_width_ = 0, texture_height_ = 0;
  ScalingChoice choice_;
  std::vector<uint8_t> shown_;  // the colour numbers last shown
  int shown_width_ = 0, shown_height_ = 0;
  int stale_top_ = 0, stale_bottom_ = 0;  // the rows of shown_ that the texture does not hold yet
  uint32_t palette_[16] = {};  // in the texture's pixel format
  int display_width_ = 0, display_height_ = 0;  // the largest the window may become
  int connection_fd_ = -1;  // the X connection, waited on directly; -1 where SDL's own waits serve
  std::string display_name_;
  bool report_frames_ = false;
  bool closed_ = false;
  bool drop_next_text_ = false;  // the last key down types nothing of its own: its text event is dropped
  bool focus_seen_ = false;
  // Full screen made by the host itself, where no window manager makes it: the window over the whole display,
  // and the place and size it had before.
  bool own_full_screen_ = false;
  int windowed_x_ = 0, windowed_y_ = 0, windowed_width_ = 0, windowed_height_ = 0;
  bool first_frame_shown_ = false;
};
