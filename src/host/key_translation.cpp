#include "host/key_translation.h"

#include <cstdint>

#include "display/font.h"

namespace {

struct NamedKey {
  std::string_view name;
  KeyKind kind;
  int code;
};

// Keys that give their code or scan code when they go down, whatever the layout.
const NamedKey named_keys[] = {
    {"Escape", KeyKind::character, 27},     {"Enter", KeyKind::character, 13},
    {"NumpadEnter", KeyKind::character, 13}, {"Backspace", KeyKind::character, 8},
    {"Tab", KeyKind::character, 9},
    {"ArrowUp", KeyKind::extended, scan::up},     {"ArrowDown", KeyKind::extended, scan::down},
    {"ArrowLeft", KeyKind::extended, scan::left}, {"ArrowRight", KeyKind::extended, scan::right},
    {"Home", KeyKind::extended, scan::home},      {"End", KeyKind::extended, scan::end},
    {"PageUp", KeyKind::extended, scan::page_up}, {"PageDown", KeyKind::extended, scan::page_down},
    {"Insert", KeyKind::extended, scan::insert},  {"Delete", KeyKind::extended, scan::del},
    {"NumpadDecimal", KeyKind::keypad, 10},
    {"NumpadAdd", KeyKind::character, '+'},       {"NumpadSubtract", KeyKind::character, '-'},
    {"NumpadMultiply", KeyKind::character, '*'},  {"NumpadDivide", KeyKind::character, '/'},
    {"ShiftLeft", KeyKind::modifier, 0},   {"ShiftRight", KeyKind::modifier, 0},
    {"ControlLeft", KeyKind::modifier, 0}, {"ControlRight", KeyKind::modifier, 0},
    {"AltLeft", KeyKind::modifier, 0},     {"AltRight", KeyKind::modifier, 0},
    {"CapsLock", KeyKind::caps_lock, 0},   {"NumLock", KeyKind::num_lock, 0},
};

// Keys that neither type text nor mean anything to the magazine.
const std::string_view silent_keys[] = {"F11",        "F12",         "MetaLeft",   "MetaRight", "ContextMenu",
                                        "ScrollLock", "Pause",       "PrintScreen", "AltGraph", "Fn",
                                        "NumpadEqual", "NumpadComma", "Unidentified"};

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// 1-10 for "F1".."F10", 0 otherwise.
int function_key_number(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (size_t i = 1; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    n = n * 10 + (key[i] - '0');
  }
  return key[1] != '0' && n >= 1 && n <= 10 ? n : 0;
}

// The letter of a Ctrl+letter press: the layout's letter, else the physical key's.
char control_letter(const HostKeyDown& key) {
  if (key.letter >= 'a' && key.letter <= 'z') return key.letter;
  if (key.key.size() == 4 && starts_with(key.key, "Key") && key.key[3] >= 'A' && key.key[3] <= 'Z')
    return static_cast<char>(key.key[3] - 'A' + 'a');
  return 0;
}

// The next Unicode character of UTF-8 text, advancing `i`; a malformed byte gives U+FFFD.
uint32_t next_character(std::string_view text, size_t& i) {
  unsigned char lead = static_cast<unsigned char>(text[i++]);
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

HostKeyDownResult translate_key_down(const HostKeyDown& key) {
  HostKeyDownResult result;
  bool alt = key.left_alt || key.right_alt;
  if (key.key == "F11" || ((key.key == "Enter" || key.key == "NumpadEnter") && alt)) {
    result.toggles_full_screen = !key.repeat;
    return result;
  }
  for (const NamedKey& named : named_keys) {
    if (key.key != named.name) continue;
    // A held lock key toggles once, as the keyboard's own lock keys do.
    if (key.repeat && (named.kind == KeyKind::num_lock || named.kind == KeyKind::caps_lock)) return result;
    result.events.push_back({named.kind, named.code});
    return result;
  }
  if (int n = function_key_number(key.key)) {
    result.events.push_back({KeyKind::extended, scan::f1 + n - 1});
    return result;
  }
  if (starts_with(key.key, "Numpad") && key.key.size() == 7 && key.key[6] >= '0' && key.key[6] <= '9') {
    result.events.push_back({KeyKind::keypad, key.key[6] - '0'});
    return result;
  }
  for (std::string_view silent : silent_keys)
    if (key.key == silent) return result;
  // A key that types: Ctrl+letter gives its control code, other Ctrl and Alt combinations give nothing, and
  // anything else (AltGr, which some systems report as Ctrl with the right Alt, included) waits for its text.
  bool ctrl = key.ctrl && !key.right_alt;
  if (ctrl) {
    if (char letter = control_letter(key)) result.events.push_back({KeyKind::character, letter - 'a' + 1});
    return result;
  }
  if (key.left_alt) return result;
  result.takes_text = true;
  return result;
}

std::vector<KeyEvent> translate_text(std::string_view utf8, bool host_caps_lock) {
  std::vector<KeyEvent> events;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t c = next_character(utf8, i);
    if (host_caps_lock) {
      if (c >= 'a' && c <= 'z') c -= 32;
      else if (c >= 'A' && c <= 'Z') c += 32;
    }
    int byte = c < 32 || c == 127 ? -1 : unicode_to_cp437(c);
    if (byte > 0) events.push_back({KeyKind::character, byte});
  }
  return events;
}
