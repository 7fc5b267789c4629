// The web host: shows the screen on the page's canvas and delivers the keys
// that go down on the page, sleeping in the browser while the program waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display_state.h"

class WebHost : public DisplayHost {
 public:
  WebHost();

  // Delivers the keys that went down since the last call, shows the screen before any sleep, and sleeps as
  // `wait` says: until a key for a read or a wait; for a poll with nothing waiting, until the page has shown
  // what was drawn since the last sleep, else until the next key. The screen's text reaches the page before a
  // sleep until a key, once the picture it is read from has been shown.
  KeyWaitResult await_keys(DisplayState& display, KeyWait wait) override;

  // Ends the run on the spot, as finish() with the error's message, and never returns: the program's stack is
  // left as it stands, since unwinding it would cost every call on the way a trampoline through JavaScript.
  void stop_run(DisplayState& display, RunEnding ending, int error_code) override;

  // After the run: shows the last page and its text, which stays, and gives the keyboard back to the browser. `error` is the
  // message of an error that ended the program, or empty.
  void finish(DisplayState& display, const std::string& error);

 private:
  void take_keys(DisplayState& display);
  void show_screen(DisplayState& display);
  void put_text(const DisplayState& display);

  uint32_t palette_[16] = {};      // RGBA as the canvas stores it, red in the lowest byte
  std::vector<uint32_t> picture_;  // the screen in RGBA, which the page reads until the next picture
  std::string text_;               // the screen's text as last given to the page
  bool drawn_since_sleep_ = false;
  bool locks_taken_ = false;       // the page's Num Lock and Caps Lock were read from the first key
};
