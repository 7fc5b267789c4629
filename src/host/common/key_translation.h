// Turns the key presses and typed text of a windowing system into the key
// events of the display layer. Shared by every host that has a real keyboard:
// the host only names the key that went down and passes on the text it typed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "display/display_types.h"

// The physical keys the hosts tell apart: the window, the web page and the terminal each name their keys so.
enum class HostKey : uint8_t {
  typing,  // any key not named here: a key that types text
  letter_a, letter_b, letter_c, letter_d, letter_e, letter_f, letter_g, letter_h, letter_i,
  letter_j, letter_k, letter_l, letter_m, letter_n, letter_o, letter_p, letter_q, letter_r,
  letter_s, letter_t, letter_u, letter_v, letter_w, letter_x, letter_y, letter_z,
  escape, enter, backspace, tab, space,
  arrow_up, arrow_down, arrow_left, arrow_right, home, end, page_up, page_down, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  numpad_0, numpad_1, numpad_2, numpad_3, numpad_4, numpad_5, numpad_6, numpad_7, numpad_8, numpad_9,
  numpad_decimal, numpad_enter, numpad_add, numpad_subtract, numpad_multiply, numpad_divide, numpad_equal,
  numpad_comma,
  shift_left, shift_right, control_left, control_right, alt_left, alt_right, meta_left, meta_right, alt_graph,
  context_menu, caps_lock, num_lock, scroll_lock, pause, print_screen, fn,
  unidentified,  // a key the system itself cannot name
};

// The letter key for 'a'-'z' (either case), else HostKey::typing.
HostKey letter_key(char letter);
// The function key F1-F12 for 1-12, else HostKey::typing.
HostKey function_key(int number);
// The keypad's digit key for 0-9, else HostKey::typing.
HostKey numpad_digit_key(int digit);

// The number n of a function key's name "Fn" (no leading zero), or 0 for any other name.
int function_key_number(std::string_view name);

// One key going down (or repeating while held).
struct HostKeyDown {
  HostKey key = HostKey::typing;
  // The lower-case letter the key carries in the current layout ('a'-'z'), or 0: Ctrl+letter follows the layout.
  char letter = 0;
  bool shift = false, ctrl = false;
  bool left_alt = false;   // Alt
  bool right_alt = false;  // AltGr on most layouts
  bool repeat = false;     // a repeat of a held key
};

struct HostKeyDownResult {
  std::vector<KeyEvent> events;  // what reaches the display layer now
  bool takes_text = false;       // the text this press types is to be delivered (translate_text)
  bool toggles_full_screen = false;  // Alt+Enter or F11: for the host alone
};

// What one key going down means. When takes_text is false, the text event that the same press makes (if any) is
// dropped: the keypad, Ctrl and Alt combinations and the keys delivered here type nothing of their own.
HostKeyDownResult translate_key_down(const HostKeyDown& key);

// The characters of a text event (UTF-8), each as its code page 437 byte; characters without one are dropped.
// `host_caps_lock`: the windowing system's Caps Lock is on, so its letters arrive in swapped case; they are
// swapped back, since the display layer applies its own Caps Lock bit.
std::vector<KeyEvent> translate_text(std::string_view utf8, bool host_caps_lock);
