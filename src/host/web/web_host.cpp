#include "host/web/web_host.h"

#include <emscripten.h>

#include "display/display.h"
#include "display/font.h"
#include "display/screen_reading.h"
#include "host/key_translation.h"
#include "host/screen_colours.h"

namespace {

// The kinds of sleep of tqPage.wait.
constexpr int sleep_until_key = 0, sleep_until_shown = 1;

// The flags of a key-down record (page.js).
constexpr int shift_flag = 1, ctrl_flag = 2, alt_flag = 4, alt_graph_flag = 8, repeat_flag = 16, caps_lock_flag = 32,
              num_lock_flag = 64, meta_flag = 128;

// Room for the event's code ("NumpadDecimal") and key (one character, or a name such as "Unidentified").
constexpr int name_size = 64;

EM_JS(int, page_take_key, (char* code, char* key, int size), {
  var record = tqPage.take_key();
  if (record === null) return -1;
  stringToUTF8(record.code, code, size);
  stringToUTF8(record.key, key, size);
  return record.flags;
});

EM_ASYNC_JS(void, page_sleep, (int kind, int taps), { await tqPage.wait(kind, taps); });

EM_JS(void, page_report_idle, (int shift_state), { tqPage.report_idle(shift_state); });

EM_JS(void, page_put_picture, (const uint32_t* pixels, int width, int height), {
  tqPage.put_picture(pixels, width, height);
});

EM_JS(void, page_put_text, (const char* text), { tqPage.put_text(UTF8ToString(text)); });

EM_JS(void, page_end, (int shift_state, const char* error), {
  tqPage.end(shift_state, error ? UTF8ToString(error) : null);
});

// Never resolves: the program's stack stays where it is, and nothing of the run runs again.
EM_ASYNC_JS(void, page_halt, (), { await new Promise(function () {}); });

// Whether a tap on the screen counts as a key: while the title page and the masthead wait, where any key only
// continues (until the error-skipping policy is switched on, just before the index page).
int taps_count(const DisplayState& display) { return display.skip_errors ? 0 : 1; }

// Whether a code page 437 character is a letter, digit or sign that a reader reads, as against shading, box
// lines and blocks, which only decorate.
bool read_aloud(int character) { return character > ' ' && !(character >= 176 && character <= 223); }

// The text the screen shows, row by row: every cell that shows a glyph gives its character, decorations and
// graphics without a glyph read as blanks; rows end at their last character, and blank rows are left out.
std::string screen_text(const DisplayState& display) {
  int rows = display.mode == graphics_mode ? graphics_text_rows : text_mode_rows;
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    std::string line;
    size_t end = 0;
    for (int column = 1; column <= text_columns; ++column) {
      int character = read_cell(display, row, column).character;
      line.push_back(read_aloud(character) ? static_cast<char>(character) : ' ');
      if (read_aloud(character)) end = line.size();
    }
    if (end == 0) continue;
    line.resize(end);
    text += utf8_from_cp437(line);
    text += '\n';
  }
  return text;
}

// Whether UTF-8 text is exactly one character: the text a key types, as against a key name such as "Dead".
bool one_character(const std::string& text) {
  if (text.empty()) return false;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  return length == text.size();
}

}  // namespace

WebHost::WebHost() {
  for (int c = 0; c < 16; ++c) palette_[c] = palette_abgr(c);
}

void WebHost::await_keys(DisplayState& display, KeyWait wait) {
  uint64_t presses_before = display.key_presses;
  take_keys(display);
  if (wait == KeyWait::poll && (!display.key_queue.empty() || display.key_presses != presses_before)) return;
  do {
    if (display.screen_changed) show_screen(display);
    if (drawn_since_sleep_) {
      // The page shows the picture first; its text is read afterwards, while nothing else is to be done.
      page_sleep(sleep_until_shown, taps_count(display));
      drawn_since_sleep_ = false;
    } else {
      // Nothing drawn since the picture was shown: only a key can change the screen.
      put_text(display);
      page_report_idle(display.shift_state);
      page_sleep(sleep_until_key, taps_count(display));
    }
    take_keys(display);
  } while (wait != KeyWait::poll && display.key_presses == presses_before);
}

void WebHost::finish(DisplayState& display, const std::string& error) {
  show_screen(display);
  put_text(display);
  page_end(display.shift_state, error.empty() ? nullptr : error.c_str());
}

void WebHost::stop_run(DisplayState& display, StopReason reason, int error_code) {
  finish(display, reason == StopReason::fatal_error ? error_message(error_code) : "the run stopped");
  page_halt();
}

void WebHost::take_keys(DisplayState& display) {
  char code[name_size], key[name_size];
  int flags;
  while ((flags = page_take_key(code, key, name_size)) >= 0) {
    std::string code_name = code, key_text = key;
    bool lock_key_itself = false;
    if (!locks_taken_) {
      // The magazine's copy of the locks starts as the page's locks stand at the first key. When that key is a
      // lock key itself, the state read already holds its toggle.
      locks_taken_ = true;
      if (display.key_presses == 0) {
        display.shift_state = (display.shift_state & ~(num_lock_bit | caps_lock_bit)) |
                              ((flags & num_lock_flag) ? num_lock_bit : 0) |
                              ((flags & caps_lock_flag) ? caps_lock_bit : 0);
        lock_key_itself = code_name == "NumLock" || code_name == "CapsLock";
      }
    }
    if (lock_key_itself) {
      press_key(display, {KeyKind::modifier, 0});
      continue;
    }
    // Command-key combinations are the browser's shortcuts; the command key alone is a modifier.
    if ((flags & meta_flag) && code_name != "MetaLeft" && code_name != "MetaRight") continue;

    HostKeyDown down;
    down.key = code_name;
    if (key_text.size() == 1 && key_text[0] >= 'A' && key_text[0] <= 'Z') down.letter = static_cast<char>(key_text[0] + 32);
    else if (key_text.size() == 1 && key_text[0] >= 'a' && key_text[0] <= 'z') down.letter = key_text[0];
    down.shift = (flags & shift_flag) != 0;
    down.right_alt = (flags & alt_graph_flag) != 0;
    down.ctrl = (flags & ctrl_flag) != 0;
    down.left_alt = (flags & alt_flag) != 0 && !down.right_alt;
    down.repeat = (flags & repeat_flag) != 0;
    HostKeyDownResult result = translate_key_down(down);
    for (const KeyEvent& event : result.events) press_key(display, event);
    if (result.takes_text && one_character(key_text))
      for (const KeyEvent& event : translate_text(key_text, (flags & caps_lock_flag) != 0)) press_key(display, event);
  }
}

void WebHost::show_screen(DisplayState& display) {
  int width = 0, height = 0;
  std::vector<uint8_t> text_screen;
  const uint8_t* colours = shown_colour_numbers(display, text_screen, width, height);
  picture_.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < picture_.size(); ++i) picture_[i] = palette_[colours[i] & 15];
  page_put_picture(picture_.data(), width, height);
  display.screen_changed = false;
  drawn_since_sleep_ = true;
}

void WebHost::put_text(const DisplayState& display) {
  std::string text = screen_text(display);
  if (text == text_) return;
  text_ = text;
  page_put_text(text_.c_str());
}
