// Turns the key presses and typed text of a windowing system into the key
// events of the display layer. Shared by every host that has a real keyboard:
// the host only names the key that went down and passes on the text it typed.
#pragma once

#include <string_view>
#include <vector>

#include "display/display_state.h"

// One key going down (or repeating while held).
struct HostKeyDown {
  // The physical key, named as a browser's KeyboardEvent.code names it: "KeyA".."KeyZ", "Digit0".."Digit9",
  // "Escape", "Enter", "Backspace", "Tab", "Space", "ArrowUp", "Home", "PageUp", "Insert", "Delete", "F1".."F12",
  // "Numpad0".."Numpad9", "NumpadDecimal", "NumpadEnter", "NumpadAdd", "ShiftLeft", "ControlRight", "AltLeft",
  // "AltRight", "CapsLock", "NumLock", ... Any other name counts as a key that types text.
  std::string_view key;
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
