#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "display/display_host.h"
#include "display/font.h"
#include "display/keys.h"
#include "display/screen_reading.h"
#include "host/common/key_translation.h"
#include "host/common/key_wait.h"
#include "host/common/screen_colours.h"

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

EM_ASYNC_JS(void, page_sleep, (int kind), { await tqPage.wait(kind); });

EM_ASYNC_JS(void, page_sleep_until_read_again, (), { await tqPage.read_again(); });

EM_JS(void, page_offer, (const char* offer), { tqPage.offer(UTF8ToString(offer)); });

EM_JS(void, page_cursor, (int grid_row, int grid_column), { tqPage.cursor(grid_row, grid_column); });

EM_JS(void, page_report_idle, (int shift_state), { tqPage.report_idle(shift_state); });

EM_JS(void, page_put_picture, (const uint32_t* pixels, int width, int height, int top, int rows), {
  tqPage.put_picture(pixels, width, height, top, rows);
});

EM_JS(void, page_put_text, (const char* text), { tqPage.put_text(UTF8ToString(text)); });

EM_JS(void, page_end, (int shift_state, const char* error), {
  tqPage.end(shift_state, error ? UTF8ToString(error) : null);
});

// Leaves the program for good: the exception the runtime ends a program with goes up through the program's frames
// to the browser, and nothing of the run runs again. Not a wait: only the functions on the way to a key wait are
// made resumable.
EM_JS(void, page_halt, (), { throw 'unwind'; });

// An offered key as the page's keyboard names it (KeyboardEvent.key): Escape, Enter, the arrows, or the character.
std::string browser_key_name(std::string_view key) {
  if (key == key_escape) return "Escape";
  if (key == key_enter) return "Enter";
  if (key == key_up) return "ArrowUp";
  if (key == key_down) return "ArrowDown";
  if (key == key_left) return "ArrowLeft";
  if (key == key_right) return "ArrowRight";
  if (key.size() == 1 && key[0] >= ' ' && key[0] <= '~') return std::string(key);
  return "";
}

// An area's left, top, right and bottom after tabs, or nothing for no area.
void append_area(std::string& text, const ScreenArea& a) {
  if (a.right >= a.left && a.bottom >= a.top)
    for (int edge : {a.left, a.top, a.right, a.bottom}) text += "\t" + std::to_string(edge);
}

const char* square_kind_name(SquareKind kind) {
  switch (kind) {
    case SquareKind::open: return "open";
    case SquareKind::blocked: return "blocked";
    case SquareKind::given: return "given";
  }
  return "blocked";
}

// What the page is told of an offer: the screen's name, "letters" when letters are taken, then a line for each
// key that the page's keyboard names: its name, and the tap area's left, top, right and bottom (or nothing). Then,
// when the page declares a grid, a line "squares" and a line for each square: its grid row and column, what it
// is, the index of the square each of the arrows up, down, left and right takes the cursor to (-1 for none), and
// its area.
std::string offer_text(const KeyOffer& offer) {
  std::string text(offer.screen_name);
  text += offer.takes_letters ? "\nletters\n" : "\n\n";
  for (const OfferedKey& key : offer.keys) {
    std::string name = browser_key_name(key.key);
    if (name.empty()) continue;
    text += name;
    append_area(text, key.tap_area);
    text += '\n';
  }
  if (offer.squares.empty()) return text;
  text += "squares\n";
  for (const DeclaredSquare& square : offer.squares) {
    text += std::to_string(square.grid_row) + "\t" + std::to_string(square.grid_column) + "\t" +
            square_kind_name(square.kind);
    for (int to : {square.up, square.down, square.left, square.right}) text += "\t" + std::to_string(to);
    append_area(text, square.area);
    text += '\n';
  }
  return text;
}

// Whether a code page 437 character is a letter, digit or sign that a reader reads, as against shading, box
// lines and blocks, which only decorate.
bool read_aloud(int character) { return character > ' ' && !(character >= 176 && character <= 223); }

// The text the screen shows, row by row: every cell that shows a glyph gives its character, decorations and
// graphics without a glyph read as blanks; rows end at their last character, and blank rows are left out.
std::string screen_text(const DisplayState& display) {
  int rows = screen_mode(display) == graphics_mode ? graphics_text_rows : text_mode_rows;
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
  return !text.empty() && static_cast<size_t>(utf8_sequence_length(static_cast<unsigned char>(text[0]))) == text.size();
}

struct BrowserKey {
  std::string_view code;
  HostKey key;
};

// The host keys of the browser's key codes (KeyboardEvent.code); letters, function keys and keypad digits by rule.
const BrowserKey browser_keys[] = {
    {"Escape", HostKey::escape},       {"Enter", HostKey::enter},           {"Backspace", HostKey::backspace},
    {"Tab", HostKey::tab},             {"Space", HostKey::space},           {"ArrowUp", HostKey::arrow_up},
    {"ArrowDown", HostKey::arrow_down}, {"ArrowLeft", HostKey::arrow_left}, {"ArrowRight", HostKey::arrow_right},
    {"Home", HostKey::home},           {"End", HostKey::end},               {"PageUp", HostKey::page_up},
    {"PageDown", HostKey::page_down},  {"Insert", HostKey::insert},         {"Delete", HostKey::del},
    {"NumpadDecimal", HostKey::numpad_decimal},   {"NumpadEnter", HostKey::numpad_enter},
    {"NumpadAdd", HostKey::numpad_add},           {"NumpadSubtract", HostKey::numpad_subtract},
    {"NumpadMultiply", HostKey::numpad_multiply}, {"NumpadDivide", HostKey::numpad_divide},
    {"NumpadEqual", HostKey::numpad_equal},       {"NumpadComma", HostKey::numpad_comma},
    {"ShiftLeft", HostKey::shift_left},     {"ShiftRight", HostKey::shift_right},
    {"ControlLeft", HostKey::control_left}, {"ControlRight", HostKey::control_right},
    {"AltLeft", HostKey::alt_left},         {"AltRight", HostKey::alt_right},
    {"MetaLeft", HostKey::meta_left},       {"MetaRight", HostKey::meta_right},
    {"ContextMenu", HostKey::context_menu}, {"AltGraph", HostKey::alt_graph},
    {"CapsLock", HostKey::caps_lock},       {"NumLock", HostKey::num_lock},
    {"ScrollLock", HostKey::scroll_lock},   {"Pause", HostKey::pause},
    {"PrintScreen", HostKey::print_screen}, {"Fn", HostKey::fn},
    {"Unidentified", HostKey::unidentified},
};

// The host key of a browser's key code; any code not named here types text.
HostKey browser_key(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return letter_key(code[3]);
  if (int n = function_key_number(code)) return function_key(n);
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9')
    return numpad_digit_key(code[6] - '0');
  for (const BrowserKey& named : browser_keys)
    if (named.code == code) return named.key;
  return HostKey::typing;
}

}  // namespace

WebHost::WebHost() {
  for (int pair = 0; pair < 256; ++pair)
    pixel_pairs_[pair] = palette_abgr(pair & 15) | (uint64_t{palette_abgr(pair >> 4)} << 32);
}

KeyWaitResult WebHost::await_keys(HostWait& wait) {
  KeyWaitResult replayed = KeyWaitResult::keys_delivered;
  if (keeper_ && keeper_->answer_wait(wait, replayed)) return replayed;
  // The page's steps: it shows the picture only while it sleeps, so the show is part of the sleep, and a read
  // sleeps once even when a key was already waiting.
  struct PageSteps : WaitSteps {
    WebHost& host;
    explicit PageSteps(WebHost& page) : host(page) {}
    bool show(HostWait&) override { return false; }
    void take_input(HostWait& taken) override { host.take_keys(taken); }
    bool block(HostWait& shown) override {
      host.show_and_sleep(shown);
      return true;
    }
    bool read_blocks_once() const override { return true; }
  } steps(*this);
  KeyWaitResult result = run_key_wait(wait, steps);
  // The wait ends on the screen that its keys come to: the keys that led to it are kept.
  if (keeper_) keeper_->screen_shown();
  return result;
}

void WebHost::show_and_sleep(HostWait& wait) {
  const DisplayState& display = wait.display();
  if (screen_changed(display)) {
    show_screen(display);
    wait.screen_shown();
  }
  if (drawn_since_sleep_) {
    // The page shows the picture first; its text is read afterwards, while nothing else is to be done.
    page_sleep(sleep_until_shown);
    drawn_since_sleep_ = false;
  } else {
    // The screen is shown: the keys that led to it are kept.
    if (keeper_) keeper_->screen_shown();
    // Nothing drawn since the picture was shown: only a key can change the screen.
    put_text(display);
    put_offer(display);
    put_cursor(display);
    page_report_idle(shift_state(display));
    page_sleep(sleep_until_key);
  }
}

void WebHost::finish(const DisplayState& display, const std::string& error) {
  show_screen(display);
  put_text(display);
  put_offer(display);
  put_cursor(display);
  page_end(shift_state(display), error.empty() ? nullptr : error.c_str());
}

void WebHost::await_read_again() {
  page_sleep_until_read_again();
  // A new run: the page's locks are read again from its first key, and everything is given to the page anew.
  locks_taken_ = false;
  text_.clear();
  offer_ = nullptr;
  drawn_since_sleep_ = false;
}

void WebHost::keys_accepted(const DisplayState& /*display*/, const std::vector<KeyEvent>& presses) {
  if (keeper_) keeper_->keys_accepted(presses);
}

void WebHost::keep_run(std::unique_ptr<KeyScriptReader> replay, RunKeeper::Keep keep) {
  keeper_ = std::make_unique<RunKeeper>(std::move(replay), std::move(keep));
}

void WebHost::stop_run(const DisplayState& display, RunEnding ending, int error_code) {
  if (keeper_) keeper_->run_stopped();
  finish(display, ending == RunEnding::fatal_error ? error_message(error_code) : "the run stopped");
  page_halt();
}

void WebHost::take_keys(HostWait& wait) {
  char code[name_size], key[name_size];
  int flags;
  while ((flags = page_take_key(code, key, name_size)) >= 0) take_key(wait, code, key, flags);
}

void WebHost::take_key(HostWait& wait, const char* code, const std::string& key_text, int flags) {
  HostKey host_key = browser_key(code);
  bool lock_key_itself = false;
  if (!locks_taken_) {
    // The magazine's copy of the locks starts as the page's locks stand at the first key. When that key is a
    // lock key itself, the state read already holds its toggle.
    locks_taken_ = true;
    if (wait.offer_host_locks({(flags & num_lock_flag) != 0, (flags & caps_lock_flag) != 0}))
      lock_key_itself = host_key == HostKey::num_lock || host_key == HostKey::caps_lock;
  }
  if (lock_key_itself) return wait.press_key({KeyKind::modifier, 0});
  // Command-key combinations are the browser's shortcuts; the command key alone is a modifier.
  if ((flags & meta_flag) && host_key != HostKey::meta_left && host_key != HostKey::meta_right) return;

  HostKeyDown down;
  down.key = host_key;
  if (key_text.size() == 1 && key_text[0] >= 'A' && key_text[0] <= 'Z') down.letter = static_cast<char>(key_text[0] + 32);
  else if (key_text.size() == 1 && key_text[0] >= 'a' && key_text[0] <= 'z') down.letter = key_text[0];
  down.shift = (flags & shift_flag) != 0;
  down.right_alt = (flags & alt_graph_flag) != 0;
  down.ctrl = (flags & ctrl_flag) != 0;
  down.left_alt = (flags & alt_flag) != 0 && !down.right_alt;
  down.repeat = (flags & repeat_flag) != 0;
  HostKeyDownResult result = translate_key_down(down);
  for (const KeyEvent& event : result.events) wait.press_key(event);
  if (result.takes_text && one_character(key_text))
    for (const KeyEvent& event : translate_text(key_text, (flags & caps_lock_flag) != 0)) wait.press_key(event);
}

void WebHost::show_screen(const DisplayState& display) {
  int width = 0, height = 0;
  shown_size(display, width, height);
  size_t size = static_cast<size_t>(width) * height;
  // Only the rows the display layer wrote since the last picture are converted and put on the canvas; a picture
  // of another size is converted whole. The rest of the buffer holds the picture as last put.
  RowRange rows = changed_rows(display);
  if (picture_size_ != size || picture_width_ != width) {
    picture_.reset(new uint32_t[size]);
    picture_size_ = size;
    picture_width_ = width;
    rows = {0, height - 1};
  }
  rows = {std::max(rows.top, 0), std::min(rows.bottom, height - 1)};
  if (rows.top <= rows.bottom) {
    const size_t first = static_cast<size_t>(rows.top) * width, end = static_cast<size_t>(rows.bottom + 1) * width;
    // The graphics screen's own pixels, or the text screen's rows drawn at their place.
    const uint8_t* colours = screen_pixels(display).data();
    if (screen_mode(display) != graphics_mode) {
      text_colours_.resize(size);
      shown_colour_rows(display, rows.top, rows.bottom, text_colours_.data() + first);
      colours = text_colours_.data();
    }
    // Two pixels a step, eight colour numbers read at once: the browser runs this first picture in code it has
    // only just compiled, and its time goes by the step. A row's width is a multiple of eight.
    static_assert(screen_width % 8 == 0);
    for (size_t i = first; i < end; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, colours + i, sizeof eight);
      for (size_t k = 0; k < 8; k += 2, eight >>= 16) {
        uint64_t two = pixel_pairs_[(eight & 0x0F) | ((eight >> 4) & 0xF0)];
        std::memcpy(&picture_[i + k], &two, sizeof two);
      }
    }
  }
  page_put_picture(picture_.get(), width, height, rows.top, rows.bottom + 1 - rows.top);
  drawn_since_sleep_ = true;
}

void WebHost::put_offer(const DisplayState& display) {
  if (key_offer(display) == offer_ || key_offer(display) == nullptr) return;
  offer_ = key_offer(display);
  page_offer(offer_text(*offer_).c_str());
}

void WebHost::put_text(const DisplayState& display) {
  std::string text = screen_text(display);
  if (text == text_) return;
  text_ = text;
  page_put_text(text_.c_str());
}

void WebHost::put_cursor(const DisplayState& display) {
  const DeclaredCursor* cursor = declared_cursor(display);
  page_cursor(cursor != nullptr ? cursor->grid_row : 0, cursor != nullptr ? cursor->grid_column : 0);
}
