// The window host: shows the screen in a desktop window, scaled by a whole
// factor, and delivers the keys typed into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display_state.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

constexpr const char* window_title = "The Canadian TORVAL-QUINE - Volume 1, Number 7";

// Makes SIGINT and SIGTERM (unless inherited as ignored) end the run: their handlers only set a flag that the
// host's waits look at.
void install_stop_signals();
bool stop_signal_received();

// The small maple leaf as an icon: red on transparent, cropped to the leaf and centred in a square.
// Pixels are 0xAARRGGBB, row by row.
std::vector<uint32_t> leaf_icon_pixels(int& size);

class WindowHost : public DisplayHost {
 public:
  // Opens the window; returns null with a message in `error` when there is no display to open it on.
  static std::unique_ptr<WindowHost> open(std::string& error);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The Num Lock and Caps Lock bits of the shift-state byte, as the desktop's locks stand.
  int desktop_lock_bits() const;

  // Shows the screen when it changed and delivers the presses that arrived; waits as `wait` says. Throws
  // RunStopped{host_closed} once the window is closed or a stop signal arrived.
  void await_keys(DisplayState& display, KeyWait wait) override;

  // After the run: shows the screen until a key is pressed, the window is closed or a stop signal arrives.
  void show_until_key(DisplayState& display);

  bool closed() const { return closed_; }

 private:
  WindowHost() = default;
  void handle_event(DisplayState& display, const SDL_Event& event);
  void show_screen(DisplayState& display);
  void present();
  void toggle_full_screen();
  bool stopping() const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  uint32_t palette_[16] = {};
  bool closed_ = false;
  bool drop_next_text_ = false;  // the last key down types nothing of its own: its text event is dropped
  bool focus_seen_ = false;
  bool first_frame_shown_ = false;
};
