/*
 * Turns a key press that a host names, and the text it types, into events for the display layer.
 * translate_key_down tries the full-screen presses, the table, the two number ranges, the silent
 * keys and then Ctrl and Alt, and the first match returns. A press that none of them claims sets
 * takes_text, and its characters then come through translate_text. Nothing is kept between calls,
 * so modifiers, repeats and the host's Caps Lock come in with the arguments.
 */
#include "host/common/key_translation.h"

#include <cstdint>

#include "display/display.h"
#include "display/display_host.h"
#include "display/font.h"

namespace {

struct NamedKey {
  HostKey key;
  KeyKind kind;
  // A character code, a scan code or a keypad number, as `kind` says; 0 for the modifiers and
  // locks, where the kind alone tells the key.
  int code;
};

// Keys that give their code or scan code when they go down, whatever the layout.
const NamedKey named_keys[] = {
    {HostKey::escape, KeyKind::character, 27},        {HostKey::enter, KeyKind::character, 13},
    {HostKey::numpad_enter, KeyKind::character, 13},  {HostKey::backspace, KeyKind::character, 8},
    {HostKey::tab, KeyKind::character, 9},
    {HostKey::arrow_up, KeyKind::extended, scan::up},     {HostKey::arrow_down, KeyKind::extended, scan::down},
    {HostKey::arrow_left, KeyKind::extended, scan::left}, {HostKey::arrow_right, KeyKind::extended, scan::right},
    {HostKey::home, KeyKind::extended, scan::home},       {HostKey::end, KeyKind::extended, scan::end},
    {HostKey::page_up, KeyKind::extended, scan::page_up}, {HostKey::page_down, KeyKind::extended, scan::page_down},
    {HostKey::insert, KeyKind::extended, scan::insert},   {HostKey::del, KeyKind::extended, scan::del},
    {HostKey::numpad_decimal, KeyKind::keypad, 10},
    {HostKey::numpad_add, KeyKind::character, '+'},       {HostKey::numpad_subtract, KeyKind::character, '-'},
    {HostKey::numpad_multiply, KeyKind::character, '*'},  {HostKey::numpad_divide, KeyKind::character, '/'},
    {HostKey::shift_left, KeyKind::modifier, 0},   {HostKey::shift_right, KeyKind::modifier, 0},
    {HostKey::control_left, KeyKind::modifier, 0}, {HostKey::control_right, KeyKind::modifier, 0},
    {HostKey::alt_left, KeyKind::modifier, 0},     {HostKey::alt_right, KeyKind::modifier, 0},
    {HostKey::caps_lock, KeyKind::caps_lock, 0},   {HostKey::num_lock, KeyKind::num_lock, 0},
};

// Keys that neither type text nor mean anything to the magazine.
const HostKey silent_keys[] = {HostKey::f11,          HostKey::f12,         HostKey::meta_left, HostKey::meta_right,
                               HostKey::context_menu, HostKey::scroll_lock, HostKey::pause,     HostKey::print_screen,
                               HostKey::alt_graph,    HostKey::fn,          HostKey::numpad_equal,
                               HostKey::numpad_comma, HostKey::unidentified};

// Negative for a key that stands before `first`, so callers test both ends. This and key_after
// rely on the letters, F keys and keypad digits each standing together and in order in HostKey.
int offset(HostKey key, HostKey first) { return static_cast<int>(key) - static_cast<int>(first); }

// Checks no range: the callers test `n` first.
HostKey key_after(HostKey first, int n) { return static_cast<HostKey>(static_cast<int>(first) + n); }

// The letter of a Ctrl+letter press: the layout's letter, else the physical key's.
char control_letter(const HostKeyDown& key) {
  // Where the layout puts 'a' on the physical Q key, Ctrl with that key gives the code of 'a', not
  // of 'q'.
  if (key.letter >= 'a' && key.letter <= 'z') return key.letter;
  int n = offset(key.key, HostKey::letter_a);
  // 0 tells the caller that the key has no letter, and the press then gives no event.
  return n >= 0 && n < 26 ? static_cast<char>('a' + n) : 0;
}

}  // namespace

HostKey letter_key(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  return letter >= 'a' && letter <= 'z' ? key_after(HostKey::letter_a, letter - 'a') : HostKey::typing;
}

HostKey function_key(int number) {
  return number >= 1 && number <= 12 ? key_after(HostKey::f1, number - 1) : HostKey::typing;
}

HostKey numpad_digit_key(int digit) {
  return digit >= 0 && digit <= 9 ? key_after(HostKey::numpad_0, digit) : HostKey::typing;
}

int function_key_number(std::string_view name) {
  // At most two digits get through, so `n` cannot overflow, and "F0" and "F05" give 0.
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F' || name[1] == '0') return 0;
  int n = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  // Can be as high as 99: "F13" gives 13, which function_key then answers with HostKey::typing.
  return n;
}

HostKeyDownResult translate_key_down(const HostKeyDown& key) {
  HostKeyDownResult result;
  bool alt = key.left_alt || key.right_alt;
  // Stands before the table, which would otherwise turn Alt+Enter into a plain character 13.
  if (key.key == HostKey::f11 || ((key.key == HostKey::enter || key.key == HostKey::numpad_enter) && alt)) {
    // A held key must not flip the screen back and forth, so a repeat returns with neither a
    // toggle nor an event.
    result.toggles_full_screen = !key.repeat;
    return result;
  }
  // Searched before Ctrl and Alt are looked at, so Ctrl+Up gives the same event as Up alone.
  for (const NamedKey& named : named_keys) {
    if (key.key != named.key) continue;
    // A held lock key toggles once, as the keyboard's own lock keys do.
    if (key.repeat && (named.kind == KeyKind::num_lock || named.kind == KeyKind::caps_lock)) return result;
    result.events.push_back({named.kind, named.code});
    return result;
  }
  // F3 gives n = 2 and so scan::f1 + 2. F11 has returned above, and F12 is among the silent keys.
  if (int n = offset(key.key, HostKey::f1); n >= 0 && n < 10) {
    result.events.push_back({KeyKind::extended, scan::f1 + n});
    return result;
  }
  // Digits send 0 to 9; the table gives the decimal key the next number, 10.
  if (int n = offset(key.key, HostKey::numpad_0); n >= 0 && n < 10) {
    result.events.push_back({KeyKind::keypad, n});
    return result;
  }
  for (HostKey silent : silent_keys)
    if (key.key == silent) return result;
  // A key that types: Ctrl+letter gives its control code, other Ctrl and Alt combinations give nothing, and
  // anything else (AltGr, which some systems report as Ctrl with the right Alt, included) waits for its text.
  bool ctrl = key.ctrl && !key.right_alt;
  if (ctrl) {
    // Ctrl+C gives 'c' - 'a' + 1 = 3.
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
    // The loop ends because this call moves `i` past the character it reads.
    uint32_t c = next_utf8_character(utf8, i);
    // Swapped while it is still a Unicode character, before it becomes a code page byte.
    if (host_caps_lock) c = caps_lock_swapped(c);
    // Enter, Tab, Backspace and Escape have already given their events in translate_key_down, so
    // their control characters in the text would count twice.
    int byte = c < 32 || c == 127 ? -1 : unicode_to_cp437(c);
    if (byte > 0) events.push_back({KeyKind::character, byte});
  }
  return events;
}
