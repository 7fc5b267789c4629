// The web host: shows the screen on the page's canvas and delivers the keys
// that go down on the page, sleeping in the browser while the program waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display_host.h"
#include "host/common/saved_run.h"

class WebHost final : public DisplayHost {
 public:
  WebHost();

  // Delivers the keys that went down since the last call, shows the screen before any sleep, and sleeps as
  // `wait` says: until a key for a read or a wait; for a poll with nothing waiting, until the page has shown
  // what was drawn since the last sleep, else until the next key. The screen's text reaches the page before a
  // sleep until a key, once the picture it is read from has been shown.
  // A kept run's saved keys are replayed first, without a sleep or a picture.
  KeyWaitResult await_keys(HostWait& wait) override;

  // Hands on the keys of each of the reader's waits to be kept, one wait behind.
  void keys_accepted(const DisplayState& display, const std::vector<KeyEvent>& presses) override;

  // Ends the run on the spot, as finish() with the error's message, and never returns: the program is left by a
  // JavaScript exception that no frame of it catches, since unwinding it by a C++ one would cost every call on the
  // way a trampoline through JavaScript.
  void stop_run(const DisplayState& display, RunEnding ending, int error_code) override;

  // After the run: shows the last page and its text, which stays, and gives the keyboard back to the browser. `error` is the
  // message of an error that ended the program, or empty.
  void finish(const DisplayState& display, const std::string& error);

  // After finish() without an error: sleeps until the reader asks to read again, and readies the host for a new run.
  void await_read_again();

  // Keeps the run from here on: `replay` (null for none) is replayed first, and `keep` hears each wait's keys. The
  // page's host keeps the run itself, so that it stays the one host of the browser's program and its calls stay
  // direct ones.
  void keep_run(std::unique_ptr<KeyScriptReader> replay, RunKeeper::Keep keep);

 private:
  void take_keys(HostWait& wait);
  // Shows a changed screen and sleeps through the page: until the picture is shown when something was drawn since
  // the last sleep, else (the text and the offer given to the page) until a key.
  void show_and_sleep(HostWait& wait);
  // One key-down record of the page: its translation is compiled only once the first key comes, which keeps it
  // out of the way of the first picture.
  [[gnu::noinline]] void take_key(HostWait& wait, const char* code, const std::string& key_text, int flags);
  // Puts the rows that changed since the last picture (all of a picture of another size) on the page's canvas;
  // the caller tells the display layer that the screen has been shown.
  void show_screen(const DisplayState& display);
  void put_text(const DisplayState& display);
  // Tells the page what the wait takes, when the page's offer changed.
  void put_offer(const DisplayState& display);
  // Tells the page the grid square of the page's cursor (0, 0 for none).
  void put_cursor(const DisplayState& display);

  // Two pixels in RGBA as the canvas stores them (red in the lowest byte), by their two colour numbers: the
  // first in the low four bits of the index and the low half of the value.
  uint64_t pixel_pairs_[256] = {};
  std::unique_ptr<uint32_t[]> picture_;  // the screen in RGBA, which the page reads until the next picture
  size_t picture_size_ = 0;
  int picture_width_ = 0;
  std::vector<uint8_t> text_colours_;  // the text screen's colour numbers, of the rows being converted
  std::string text_;               // the screen's text as last given to the page
  const KeyOffer* offer_ = nullptr;  // the offer as last given to the page
  std::unique_ptr<RunKeeper> keeper_;  // the kept run, or none
  bool drawn_since_sleep_ = false;
  bool locks_taken_ = false;       // the page's Num Lock and Caps Lock were read from the first key
};
