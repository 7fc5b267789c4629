#include "host/window/window_host.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "display/display.h"
#include "display/display_host.h"
#include "host/common/key_translation.h"
#include "host/common/key_wait.h"
#include "host/common/screen_colours.h"
#include "host/common/stop_signals.h"
#include "host/window/window_x11.h"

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
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

void install_stop_signals() {
  static constexpr CaughtSignal stop_signals[] = {{SIGINT, true}, {SIGTERM, true}};
  catch_signals(stop_signals, 2);  // without the pipe a wait still ends on the flag, at the next look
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

double thread_cpu_ms() { return seconds_now(CLOCK_THREAD_CPUTIME_ID) * 1000; }

// Whether the variable `name` of the environment is set to 1: the reports the tests and the figures ask for.
bool environment_says(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// SDL's settings before its video opens: no signal handlers of its own (the host has its stop signals), nearest
// scaling, no waiting for the display's refresh, no GL renderer under the software one, and a window that stays
// when it loses the keyboard.
void set_sdl_hints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The software renderer draws straight into the window: no GL renderer underneath it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}

// The largest whole factor of the screen that the first display's usable area holds; 1 at least.
int usable_whole_factor() {
  SDL_Rect usable{0, 0, screen_width, screen_height};
  SDL_GetDisplayUsableBounds(0, &usable);
  return std::max(1, std::min(usable.w / screen_width, usable.h / screen_height));
}

// Gives the window the icon's colour numbers through the palette, transparent where a number is none of its sixteen.
void set_window_icon(SDL_Window* window, WindowIcon icon) {
  if (icon.size < 1 || icon.colours == nullptr) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(icon.size) * icon.size);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = icon.colours[i] < 16 ? palette_argb(icon.colours[i]) : 0;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.size, icon.size, 32, icon.size * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface != nullptr) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

// The palette's sixteen colours as opaque pixels of `pixel_format`; false with SDL's message where SDL cannot
// describe that format.
bool palette_in_format(uint32_t pixel_format, uint32_t (&palette)[16], std::string& error) {
  SDL_PixelFormat* format = SDL_AllocFormat(pixel_format);
  if (format == nullptr) {
    error = SDL_GetError();
    return false;
  }
  for (int c = 0; c < 16; ++c) {
    uint8_t red, green, blue;
    palette_rgb(c, red, green, blue);
    palette[c] = SDL_MapRGBA(format, red, green, blue, 255);
  }
  SDL_FreeFormat(format);
  return true;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(ScalingChoice choice, WindowIcon icon, std::string& error) {
  set_sdl_hints();
  std::string display_name;
  if (!open_video(display_name, error)) return nullptr;
  std::unique_ptr<WindowHost> host(new WindowHost());
  host->picture_.choice = choice;
  host->display_name_ = display_name;
  // The window, centred, at the largest whole factor that the display holds.
  int factor = usable_whole_factor();
  host->window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * factor,
                                   screen_height * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (host->window_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  host->set_size_limits(factor);
  uint32_t picture_format = host->choose_presenter(error);
  if (picture_format == 0) return nullptr;
  host->connection_fd_ = x11_attach(host->window_);
  set_window_icon(host->window_, icon);
  if (!palette_in_format(picture_format, host->picture_.palette, error)) return nullptr;
  host->report_frames_ = environment_says("TQ_REPORT_FRAMES");
  SDL_StartTextInput();
  host->present(true);
  SDL_PumpEvents();
  return host;
}

void WindowHost::set_size_limits(int factor) {
  SDL_SetWindowMinimumSize(window_, screen_width, screen_height);
  // The window never grows beyond its display, whatever size it is sent, so that what is drawn for it (the
  // renderer's buffer of the window's size, the enlarged screen) stays bounded.
  SDL_Rect bounds{0, 0, 0, 0};
  int display_index = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayBounds(display_index, &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
    bounds = {0, 0, screen_width * factor, screen_height * factor};
  picture_.display_width = std::max(bounds.w, screen_width);
  picture_.display_height = std::max(bounds.h, screen_height);
  SDL_SetWindowMaximumSize(window_, picture_.display_width, picture_.display_height);
}

uint32_t WindowHost::choose_presenter(std::string& error) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, 0);
  uint32_t surface_format = 0;
  SDL_RendererInfo renderer_info{};
  if (renderer != nullptr && SDL_GetRendererInfo(renderer, &renderer_info) == 0 &&
      (renderer_info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    // Where the renderer would be SDL's software one, the picture goes straight into the window's own buffer,
    // without the renderer's copy of it.
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface != nullptr && surface->format->BytesPerPixel == 4 && !SDL_ISPIXELFORMAT_INDEXED(surface->format->format))
      surface_format = surface->format->format;
    else
      renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer == nullptr && surface_format == 0) renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr && surface_format == 0) {
    error = SDL_GetError();
    return 0;
  }
  if (surface_format != 0) return surface_format;  // the window's own buffer: the presenter the host starts with
  uint32_t texture_format = upload_format(window_);
  presenter_.emplace<TexturePresenter>(renderer, texture_format);
  return texture_format;
}
WindowHost::~WindowHost() {
  if (window_lost()) {  // nothing may be asked of a connection that is gone, nor of a window
    if (TexturePresenter* texture = std::get_if<TexturePresenter>(&presenter_)) texture->abandon();
    return;
  }
  presenter_.emplace<SurfacePresenter>();  // the texture and the renderer go before their window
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
  // The window's steps. Once the screen is shown, a poll that finds no key waits like a read, since until a key
  // comes nothing can change. The wait's first show is where a kept run keeps the keys that led to the screen.
  struct WindowSteps : WaitSteps {
    WindowHost& host;
    explicit WindowSteps(WindowHost& window) : host(window) {}
    bool stopping() override { return host.stopping(); }
    bool show(HostWait& shown) override {
      bool written = screen_changed(shown.display());
      if (written) {
        host.show_screen(shown.display());
        shown.screen_shown();
      }
      return written;
    }
    void first_shown() override {
      if (host.screen_shown_) host.screen_shown_();
    }
    void take_input(HostWait& taken) override { host.deliver_events(taken); }
    bool block(HostWait&) override {
      host.wait_for_event();
      return true;
    }
    PollWait poll_wait() const override { return PollWait::until_answered; }
  } steps(*this);
  return run_key_wait(wait, steps);
}

void WindowHost::say_in_title(const std::string& notice) {
  if (display_lost()) return;
  const std::string title = std::string(window_title) + " - " + notice;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowHost::show_until_key(const DisplayState& display) {
  if (!display_lost()) SDL_SetWindowTitle(window_, exit_page_title);
  if (screen_changed(display)) show_screen(display);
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
  if (width != shown_.width || height != shown_.height) {
    shown_.colours.assign(static_cast<size_t>(width) * height, 0);
    shown_.width = width;
    shown_.height = height;
    rows = {0, height - 1};
  }
  rows = {std::max(rows.top, 0), std::min(rows.bottom, height - 1)};
  if (rows.top <= rows.bottom) {
    shown_colour_rows(display, rows.top, rows.bottom, shown_.colours.data() + static_cast<size_t>(rows.top) * width);
    shown_.stale_top = std::min(shown_.stale_top, rows.top);
    shown_.stale_bottom = std::max(shown_.stale_bottom, rows.bottom + 1);
  }
  int new_rows = std::max(0, shown_.stale_bottom - shown_.stale_top);
  present(false);
  if (report_frames_)
    std::fprintf(stderr, "torval-quine: frame shown in %.3f ms of CPU, %d of %d rows new\n", thread_cpu_ms() - cpu_before,
                 new_rows, height);
  if (!first_frame_shown_) {
    first_frame_shown_ = true;
    if (environment_says("TQ_REPORT_FIRST_FRAME"))
      std::fprintf(stderr, "torval-quine: first frame shown at %.6f\n", seconds_now(CLOCK_REALTIME));
  }
}

void WindowHost::present(bool whole_window) {
  if (window_lost()) return;
  // A window larger than its display is about to be made smaller again (see keep_within_display): drawing it
  // now would make the renderer allocate a buffer of its size.
  int window_width = 0, window_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  if (window_width > picture_.display_width || window_height > picture_.display_height) return;
  if (TexturePresenter* texture = std::get_if<TexturePresenter>(&presenter_))
    texture->present(window_width, shown_, picture_);
  else
    present_in_window_surface(std::get<SurfacePresenter>(presenter_), window_, shown_, picture_, surface_renewed_,
                              whole_window);
}

void WindowHost::keep_within_display() {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width > picture_.display_width || height > picture_.display_height)
    SDL_SetWindowSize(window_, std::min(width, picture_.display_width), std::min(height, picture_.display_height));
}

void WindowHost::toggle_full_screen() {
  if (display_lost()) return;
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Where no window manager would make the window full screen, SDL would draw for the whole display inside the
  // unchanged window: the host moves and sizes the window itself, and the picture follows the size it gets.
  if (windowed_.has_value() || (!full && !x11_full_screen_managed(window_))) {
    toggle_own_full_screen();
    present(true);
    return;
  }
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  present(true);
}

void WindowHost::toggle_own_full_screen() {
  if (windowed_.has_value()) {
    WindowPlace place = *windowed_;
    windowed_.reset();
    SDL_SetWindowSize(window_, place.width, place.height);
    SDL_SetWindowPosition(window_, place.x, place.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    return;
  }
  SDL_Rect bounds{0, 0, picture_.display_width, picture_.display_height};
  int display_index = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayBounds(display_index, &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
    bounds = {0, 0, picture_.display_width, picture_.display_height};
  WindowPlace place;
  SDL_GetWindowPosition(window_, &place.x, &place.y);
  SDL_GetWindowSize(window_, &place.width, &place.height);
  windowed_ = place;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, std::min(bounds.w, picture_.display_width), std::min(bounds.h, picture_.display_height));
  SDL_RaiseWindow(window_);
}
