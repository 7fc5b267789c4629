#include "host/window/window_host.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "display/display.h"
#include "display/display_host.h"
#include "host/key_translation.h"
#include "host/screen_colours.h"
#include "host/stop_signals.h"
#include "host/window/window_x11.h"
#include "shell/masthead.h"
#include "title/maple_leaf.h"

namespace {

// Where the window's events cannot be waited on directly (no X connection), how long a wait sleeps before it
// looks at the stop flag again.
constexpr int stop_check_ms = 50;

// The physical keys the key translation tells apart, by scancode; letters, function keys and keypad digits by rule.
struct ScancodeKey {
  SDL_Scancode scancode;
  HostKey key;
};

const ScancodeKey scancode_keys[] = {
    {SDL_SCANCODE_ESCAPE, HostKey::escape},         {SDL_SCANCODE_RETURN, HostKey::enter},
    {SDL_SCANCODE_RETURN2, HostKey::enter},         {SDL_SCANCODE_BACKSPACE, HostKey::backspace},
    {SDL_SCANCODE_TAB, HostKey::tab},               {SDL_SCANCODE_SPACE, HostKey::space},
    {SDL_SCANCODE_UP, HostKey::arrow_up},           {SDL_SCANCODE_DOWN, HostKey::arrow_down},
    {SDL_SCANCODE_LEFT, HostKey::arrow_left},       {SDL_SCANCODE_RIGHT, HostKey::arrow_right},
    {SDL_SCANCODE_HOME, HostKey::home},             {SDL_SCANCODE_END, HostKey::end},
    {SDL_SCANCODE_PAGEUP, HostKey::page_up},        {SDL_SCANCODE_PAGEDOWN, HostKey::page_down},
    {SDL_SCANCODE_INSERT, HostKey::insert},         {SDL_SCANCODE_DELETE, HostKey::del},
    {SDL_SCANCODE_KP_PERIOD, HostKey::numpad_decimal},
    {SDL_SCANCODE_KP_ENTER, HostKey::numpad_enter},       {SDL_SCANCODE_KP_PLUS, HostKey::numpad_add},
    {SDL_SCANCODE_KP_MINUS, HostKey::numpad_subtract},    {SDL_SCANCODE_KP_MULTIPLY, HostKey::numpad_multiply},
    {SDL_SCANCODE_KP_DIVIDE, HostKey::numpad_divide},     {SDL_SCANCODE_KP_EQUALS, HostKey::numpad_equal},
    {SDL_SCANCODE_KP_COMMA, HostKey::numpad_comma},
    {SDL_SCANCODE_LSHIFT, HostKey::shift_left},     {SDL_SCANCODE_RSHIFT, HostKey::shift_right},
    {SDL_SCANCODE_LCTRL, HostKey::control_left},    {SDL_SCANCODE_RCTRL, HostKey::control_right},
    {SDL_SCANCODE_LALT, HostKey::alt_left},         {SDL_SCANCODE_RALT, HostKey::alt_right},
    {SDL_SCANCODE_LGUI, HostKey::meta_left},        {SDL_SCANCODE_RGUI, HostKey::meta_right},
    {SDL_SCANCODE_APPLICATION, HostKey::context_menu}, {SDL_SCANCODE_MODE, HostKey::alt_graph},
    {SDL_SCANCODE_CAPSLOCK, HostKey::caps_lock},    {SDL_SCANCODE_NUMLOCKCLEAR, HostKey::num_lock},
    {SDL_SCANCODE_SCROLLLOCK, HostKey::scroll_lock}, {SDL_SCANCODE_PAUSE, HostKey::pause},
    {SDL_SCANCODE_PRINTSCREEN, HostKey::print_screen},
};

// The host key of a physical key; any key not named here types text.
HostKey scancode_key(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return letter_key(static_cast<char>('a' + (scancode - SDL_SCANCODE_A)));
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return function_key(1 + (scancode - SDL_SCANCODE_F1));
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return numpad_digit_key(1 + (scancode - SDL_SCANCODE_KP_1));
  if (scancode == SDL_SCANCODE_KP_0) return numpad_digit_key(0);
  for (const ScancodeKey& named : scancode_keys)
    if (named.scancode == scancode) return named.key;
  return HostKey::typing;
}

HostKeyDown host_key_down(const SDL_KeyboardEvent& event) {
  HostKeyDown key;
  key.key = scancode_key(event.keysym.scancode);
  SDL_Keycode sym = event.keysym.sym;
  if (sym >= 'a' && sym <= 'z') key.letter = static_cast<char>(sym);
  Uint16 mod = event.keysym.mod;
  key.shift = (mod & KMOD_SHIFT) != 0;
  key.ctrl = (mod & KMOD_CTRL) != 0;
  key.left_alt = (mod & KMOD_LALT) != 0;
  key.right_alt = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  key.repeat = event.repeat != 0;
  return key;
}

double seconds_now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

void install_stop_signals() {
  static constexpr CaughtSignal stop_signals[] = {{SIGINT, true}, {SIGTERM, true}};
  catch_signals(stop_signals, 2);  // without the pipe a wait still ends on the flag, at the next look
}

std::vector<uint32_t> leaf_icon_pixels(int& size) {
  // The leaf drawn as the masthead draws it into the flag box, on black.
  DisplayState scratch;
  scratch.skip_errors = true;
  try {
    set_screen_mode(scratch, graphics_mode);
    set_viewport(scratch, 0, 0, flag_box_right, flag_box_bottom);
    draw_small_leaf(scratch);
  } catch (const RunStopped&) {
  }
  constexpr int leaf_colour = 4;
  int left = screen_width, top = screen_height, right = -1, bottom = -1;
  for (int y = 0; y <= flag_box_bottom; ++y)
    for (int x = 0; x <= flag_box_right; ++x)
      if (scratch.pixels[y * screen_width + x] == leaf_colour) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) {
    size = 0;
    return {};
  }
  int width = right - left + 1, height = bottom - top + 1;
  size = std::max(width, height);
  int offset_x = (size - width) / 2, offset_y = (size - height) / 2;
  const uint32_t opaque = palette_argb(leaf_colour);
  std::vector<uint32_t> icon(static_cast<size_t>(size) * size, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (scratch.pixels[(top + y) * screen_width + left + x] == leaf_colour)
        icon[(offset_y + y) * size + offset_x + x] = opaque;
  return icon;
}


namespace {

// Opens SDL's video on the display that the environment names, with a real driver: SDL would otherwise fall back
// to its off-screen driver and wait for keys that cannot come. A driver named in SDL_VIDEODRIVER is the user's
// choice and is taken as it is.
bool open_video(std::string& display_name, std::string& error) {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (forced != nullptr && *forced != '\0') {
    display_name = std::string("the ") + forced + " video driver";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = display_name + " did not open: " + SDL_GetError();
    return false;
  }
#if defined(__unix__) && !defined(__APPLE__)
  struct Candidate {
    const char* driver;
    std::string display;
  };
  std::vector<Candidate> candidates;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 != nullptr && *x11 != '\0') candidates.push_back({"x11", std::string("the X display ") + x11});
  if (wayland != nullptr && *wayland != '\0')
    candidates.push_back({"wayland", std::string("the Wayland display ") + wayland});
  if (candidates.empty()) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  for (const Candidate& c : candidates) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, c.driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      display_name = c.display;
      return true;
    }
    if (!error.empty()) error += "; ";
    error += c.display + " cannot be reached";
  }
  return false;
#else
  display_name = "the display";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  error = SDL_GetError();
  return false;
#endif
}

// A 32-bit pixel format the picture can be written in directly: the window's own where it is one.
uint32_t upload_format(SDL_Window* window) {
  uint32_t format = SDL_GetWindowPixelFormat(window);
  if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_INDEXED(format) ||
      SDL_ISPIXELFORMAT_FOURCC(format))
    return SDL_PIXELFORMAT_ARGB8888;
  return format;
}

// The parts of the window around the picture: above, below, left and right of it.
std::array<SDL_Rect, 4> bars_around(const PictureFit& fit, int width, int height) {
  return {{{0, 0, width, fit.top},
           {0, fit.top + fit.height, width, height - fit.top - fit.height},
           {0, fit.top, fit.left, fit.height},
           {fit.left + fit.width, fit.top, width - fit.left - fit.width, fit.height}}};
}

double thread_cpu_ms() { return seconds_now(CLOCK_THREAD_CPUTIME_ID) * 1000; }

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(ScalingChoice choice, std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The software renderer draws straight into the window: no GL renderer underneath it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  std::string display_name;
  if (!open_video(display_name, error)) return nullptr;
  std::unique_ptr<WindowHost> host(new WindowHost());
  host->choice_ = choice;
  host->display_name_ = display_name;

  SDL_Rect usable{0, 0, screen_width, screen_height};
  SDL_GetDisplayUsableBounds(0, &usable);
  int factor = std::max(1, std::min(usable.w / screen_width, usable.h / screen_height));
  host->window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * factor,
                                   screen_height * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (host->window_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(host->window_, screen_width, screen_height);
  // The window never grows beyond its display, whatever size it is sent, so that what is drawn for it (the
  // renderer's buffer of the window's size, the enlarged screen) stays bounded.
  SDL_Rect bounds{0, 0, 0, 0};
  int display_index = std::max(0, SDL_GetWindowDisplayIndex(host->window_));
  if (SDL_GetDisplayBounds(display_index, &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
    bounds = {0, 0, screen_width * factor, screen_height * factor};
  host->display_width_ = std::max(bounds.w, screen_width);
  host->display_height_ = std::max(bounds.h, screen_height);
  SDL_SetWindowMaximumSize(host->window_, host->display_width_, host->display_height_);

  host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
  SDL_RendererInfo renderer_info{};
  if (host->renderer_ != nullptr && SDL_GetRendererInfo(host->renderer_, &renderer_info) == 0 &&
      (renderer_info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    // Where the renderer would be SDL's software one, the picture goes straight into the window's own buffer,
    // without the renderer's copy of it.
    SDL_DestroyRenderer(host->renderer_);
    host->renderer_ = nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(host->window_);
    if (surface != nullptr && surface->format->BytesPerPixel == 4 && !SDL_ISPIXELFORMAT_INDEXED(surface->format->format))
      host->window_surface_format_ = surface->format->format;
    else
      host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (host->renderer_ == nullptr && host->window_surface_format_ == 0)
    host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
  if (host->renderer_ == nullptr && host->window_surface_format_ == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  host->connection_fd_ = x11_attach(host->window_);

  int icon_size = 0;
  std::vector<uint32_t> icon = leaf_icon_pixels(icon_size);
  if (icon_size > 0) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), icon_size, icon_size, 32, icon_size * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
      SDL_SetWindowIcon(host->window_, surface);
      SDL_FreeSurface(surface);
    }
  }

  host->texture_format_ = host->window_surface_format_ != 0 ? host->window_surface_format_ : upload_format(host->window_);
  SDL_PixelFormat* format = SDL_AllocFormat(host->texture_format_);
  if (format == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  for (int c = 0; c < 16; ++c) {
    uint8_t red, green, blue;
    palette_rgb(c, red, green, blue);
    host->palette_[c] = SDL_MapRGBA(format, red, green, blue, 255);
  }
  SDL_FreeFormat(format);
  const char* report = std::getenv("TQ_REPORT_FRAMES");
  host->report_frames_ = report != nullptr && std::strcmp(report, "1") == 0;
  SDL_StartTextInput();
  host->present(true);
  SDL_PumpEvents();
  return host;
}

WindowHost::~WindowHost() {
  if (window_lost()) return;  // nothing may be asked of a connection that is gone, nor of a window
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

int WindowHost::desktop_lock_bits() const {
  HostLocks locks = desktop_locks();
  return (locks.num_lock ? num_lock_bit : 0) | (locks.caps_lock ? caps_lock_bit : 0);
}

HostLocks WindowHost::desktop_locks() const {
  SDL_Keymod mod = SDL_GetModState();
  return {(mod & KMOD_NUM) != 0, (mod & KMOD_CAPS) != 0};
}

bool WindowHost::display_lost() const { return x11_display_lost(); }

bool WindowHost::window_lost() const { return display_lost() || x11_window_destroyed(); }

std::string WindowHost::window_lost_message() const {
  if (display_lost()) return "the connection to " + display_name_ + " was lost";
  return "the window was destroyed by another program on " + display_name_;
}

bool WindowHost::stopping() const { return closed_ || stop_signal_received() || window_lost(); }

void WindowHost::deliver_events(HostWait& wait) {
  SDL_Event event;
  while (!display_lost() && SDL_PollEvent(&event)) handle_event(wait, event);
}

void WindowHost::wait_for_event() {
  if (display_lost() || stopping()) return;
  if (connection_fd_ < 0) {
    SDL_WaitEventTimeout(nullptr, stop_check_ms);
    return;
  }
  if (x11_events_queued()) return;
  // Blocks until the X server sends something or a stop signal writes into the pipe: no timer wakes it.
  pollfd waits[2] = {{connection_fd_, POLLIN, 0}, {wake_pipe_fd(), POLLIN, 0}};
  ::poll(waits, wake_pipe_fd() >= 0 ? 2 : 1, -1);
  drain_wake_pipe();
}

KeyWaitResult WindowHost::await_keys(HostWait& wait) {
  if (stopping()) return KeyWaitResult::reader_closed;
  if (wait.display().screen_changed) {
    show_screen(wait.display());
    wait.screen_shown();
  }
  deliver_events(wait);
  if (stopping()) return KeyWaitResult::reader_closed;
  // The screen is shown: a poll that finds no key waits like a read, since until a key comes nothing can change.
  while (!wait.answered()) {
    wait_for_event();
    deliver_events(wait);
    if (stopping()) return KeyWaitResult::reader_closed;
  }
  return KeyWaitResult::keys_delivered;
}

void WindowHost::show_until_key(const DisplayState& display) {
  if (!display_lost()) SDL_SetWindowTitle(window_, exit_page_title);
  if (display.screen_changed) show_screen(display);
  bool ended_by_key = false;
  SDL_Event event;
  while (!ended_by_key && !stopping()) {
    if (!SDL_PollEvent(&event)) {
      wait_for_event();
      continue;
    }
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
      HostKeyDownResult result = translate_key_down(host_key_down(event.key));
      if (result.toggles_full_screen) toggle_full_screen();
      else ended_by_key = true;
      continue;
    }
    handle_window_event(nullptr, event);
  }
}

void WindowHost::handle_window_event(HostWait* wait, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed_ = true; return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          surface_renewed_ = true;  // SDL makes the window's buffer anew, with nothing in it
          keep_within_display();
          present(true);
          return;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: present(true); return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // The desktop's lock states are known for sure once the window has the keyboard; until the first
          // key arrives the magazine has not looked at them, so they are offered again then (the display layer
          // ignores them after it).
          if (wait != nullptr && !focus_seen_) wait->offer_host_locks(desktop_locks());
          focus_seen_ = true;
          return;
        default: return;
      }
    default: return;
  }
}

void WindowHost::handle_event(HostWait& wait, const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      HostKeyDownResult result = translate_key_down(host_key_down(event.key));
      drop_next_text_ = !result.takes_text;
      if (result.toggles_full_screen) toggle_full_screen();
      for (const KeyEvent& key : result.events) wait.press_key(key);
      return;
    }
    case SDL_TEXTINPUT: {
      if (drop_next_text_) {
        drop_next_text_ = false;
        return;
      }
      bool caps = (SDL_GetModState() & KMOD_CAPS) != 0;
      for (const KeyEvent& key : translate_text(event.text.text, caps)) wait.press_key(key);
      return;
    }
    default: return handle_window_event(&wait, event);
  }
}

void WindowHost::show_screen(const DisplayState& display) {
  double cpu_before = report_frames_ ? thread_cpu_ms() : 0;
  int width = 0, height = 0;
  shown_size(display, width, height);
  // Only the rows the display layer wrote since the last frame are converted and enlarged again.
  RowRange rows = changed_rows(display);
  if (width != shown_width_ || height != shown_height_) {
    shown_.assign(static_cast<size_t>(width) * height, 0);
    shown_width_ = width;
    shown_height_ = height;
    rows = {0, height - 1};
  }
  rows = {std::max(rows.top, 0), std::min(rows.bottom, height - 1)};
  if (rows.top <= rows.bottom) {
    shown_colour_rows(display, rows.top, rows.bottom, shown_.data() + static_cast<size_t>(rows.top) * width);
    stale_top_ = std::min(stale_top_, rows.top);
    stale_bottom_ = std::max(stale_bottom_, rows.bottom + 1);
  }
  int new_rows = std::max(0, stale_bottom_ - stale_top_);
  present(false);
  if (report_frames_)
    std::fprintf(stderr, "torval-quine: frame shown in %.3f ms of CPU, %d of %d rows new\n", thread_cpu_ms() - cpu_before,
                 new_rows, height);
  if (!first_frame_shown_) {
    first_frame_shown_ = true;
    const char* report = std::getenv("TQ_REPORT_FIRST_FRAME");
    if (report != nullptr && std::strcmp(report, "1") == 0)
      std::fprintf(stderr, "torval-quine: first frame shown at %.6f\n", seconds_now(CLOCK_REALTIME));
  }
}

void WindowHost::present(bool whole_window) {
  if (window_lost()) return;
  // A window larger than its display is about to be made smaller again (see keep_within_display): drawing it
  // now would make the renderer allocate a buffer of its size.
  int window_width = 0, window_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  if (window_width > display_width_ || window_height > display_height_) return;
  if (renderer_ == nullptr) return present_in_window_surface(whole_window);
  int output_width = 0, output_height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) != 0 || output_width < 1 ||
      output_height < 1)
    return;
  if (!shown_.empty()) {
    int pixel_scale = std::max(1, output_width / std::max(1, window_width));  // high-density displays
    PictureFit fit = fit_picture(output_width, output_height, shown_width_, shown_height_, choice_,
                                 display_width_ * pixel_scale, display_height_ * pixel_scale);
    int width = shown_width_ * fit.factor_x, height = shown_height_ * fit.factor_y;
    if (texture_ == nullptr || width != texture_width_ || height != texture_height_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_STREAMING, width, height);
      texture_width_ = texture_ != nullptr ? width : 0;
      texture_height_ = texture_ != nullptr ? height : 0;
      if (texture_ == nullptr) return;
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
      stale_top_ = 0;
      stale_bottom_ = shown_height_;
    }
    if (stale_top_ < stale_bottom_) {
      SDL_Rect rows{0, stale_top_ * fit.factor_y, width, (stale_bottom_ - stale_top_) * fit.factor_y};
      void* locked = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture_, &rows, &locked, &pitch) != 0) return;
      enlarge_screen(shown_.data() + static_cast<size_t>(stale_top_) * shown_width_, shown_width_,
                     stale_bottom_ - stale_top_, palette_, fit.factor_x, fit.factor_y, static_cast<uint32_t*>(locked),
                     pitch);
      SDL_UnlockTexture(texture_);
      stale_top_ = shown_height_;
      stale_bottom_ = 0;
    }
    // Pixel-exact where the enlarged screen is the picture's size; smoothed from the enlarged screen elsewhere,
    // so that every screen pixel keeps its crisp block and only the block edges are blended.
    bool exact = fit.width == width && fit.height == height;
    SDL_SetTextureScaleMode(texture_, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (!covers_window(fit, output_width, output_height)) {
      // Only the bars around the picture are cleared.
      for (const SDL_Rect& bar : bars_around(fit, output_width, output_height))
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    }
    SDL_Rect target{fit.left, fit.top, fit.width, fit.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  } else {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderPresent(renderer_);
}

void WindowHost::present_in_window_surface(bool whole_window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w < 1 || surface->h < 1) return;
  // A new buffer (after a resize) or a new place of the picture: everything is drawn again.
  PictureFit fit = fit_picture(surface->w, surface->h, std::max(1, shown_width_), std::max(1, shown_height_), choice_,
                               display_width_, display_height_);
  bool redraw = surface_renewed_ || surface != drawn_surface_ || surface->w != drawn_width_ || surface->h != drawn_height_ ||
                fit.left != drawn_fit_.left || fit.top != drawn_fit_.top || fit.width != drawn_fit_.width ||
                fit.height != drawn_fit_.height || fit.factor_x != drawn_fit_.factor_x ||
                fit.factor_y != drawn_fit_.factor_y;
  if (redraw) {
    surface_renewed_ = false;
    drawn_surface_ = surface;
    drawn_width_ = surface->w;
    drawn_height_ = surface->h;
    drawn_fit_ = fit;
    if (!covers_window(fit, surface->w, surface->h)) {
      // Only the bars around the picture are cleared.
      for (const SDL_Rect& bar : bars_around(fit, surface->w, surface->h))
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    stale_top_ = 0;
    stale_bottom_ = shown_height_;
    whole_window = true;
  }
  if (shown_.empty() || fit.width < 1 || fit.height < 1) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  int width = shown_width_ * fit.factor_x, height = shown_height_ * fit.factor_y;
  bool exact = fit.width == width && fit.height == height;
  int top = stale_top_, bottom = stale_bottom_;
  if (exact) {
    // Pixel-exact: the changed rows are enlarged straight into the window's buffer.
    if (top < bottom) {
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
      uint8_t* pixels = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(fit.top + top * fit.factor_y) * surface->pitch +
                        static_cast<size_t>(fit.left) * 4;
      enlarge_screen(shown_.data() + static_cast<size_t>(top) * shown_width_, shown_width_, bottom - top, palette_,
                     fit.factor_x, fit.factor_y, reinterpret_cast<uint32_t*>(pixels), surface->pitch);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
  } else {
    // Sharp scaling: the changed rows are enlarged into the screen at whole factors, which is then smoothed into
    // the picture's rectangle.
    if (static_cast<int>(enlarged_.size()) != width * height || enlarged_width_ != width) {
      enlarged_.assign(static_cast<size_t>(width) * height, 0);
      enlarged_width_ = width;
      top = 0;
      bottom = shown_height_;
    }
    if (top < bottom) {
      enlarge_screen(shown_.data() + static_cast<size_t>(top) * shown_width_, shown_width_, bottom - top, palette_,
                     fit.factor_x, fit.factor_y, enlarged_.data() + static_cast<size_t>(top) * fit.factor_y * width,
                     width * 4);
      SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(enlarged_.data(), width, height, 32, width * 4,
                                                               surface->format->format);
      if (source != nullptr) {
        SDL_Rect target{fit.left, fit.top, fit.width, fit.height};
        SDL_SoftStretchLinear(source, nullptr, surface, &target);
        SDL_FreeSurface(source);
      }
      top = 0;
      bottom = shown_height_;
    }
  }
  stale_top_ = shown_height_;
  stale_bottom_ = 0;
  if (whole_window || !exact) {
    SDL_UpdateWindowSurface(window_);
  } else if (top < bottom) {
    // Only the band of rows that changed goes to the display.
    SDL_Rect band{fit.left, fit.top + top * fit.factor_y, fit.width, (bottom - top) * fit.factor_y};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
}

void WindowHost::keep_within_display() {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width > display_width_ || height > display_height_)
    SDL_SetWindowSize(window_, std::min(width, display_width_), std::min(height, display_height_));
}

void WindowHost::toggle_full_screen() {
  if (display_lost()) return;
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Where no window manager would make the window full screen, SDL would draw for the whole display inside the
  // unchanged window: the host moves and sizes the window itself, and the picture follows the size it gets.
  if (own_full_screen_ || (!full && !x11_full_screen_managed(window_))) {
    toggle_own_full_screen();
    present(true);
    return;
  }
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  present(true);
}

void WindowHost::toggle_own_full_screen() {
  if (own_full_screen_) {
    own_full_screen_ = false;
    SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
    SDL_SetWindowPosition(window_, windowed_x_, windowed_y_);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    return;
  }
  SDL_Rect bounds{0, 0, display_width_, display_height_};
  int display_index = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayBounds(display_index, &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
    bounds = {0, 0, display_width_, display_height_};
  SDL_GetWindowPosition(window_, &windowed_x_, &windowed_y_);
  SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
  own_full_screen_ = true;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, std::min(bounds.w, display_width_), std::min(bounds.h, display_height_));
  SDL_RaiseWindow(window_);
}
