/*
 * Checks the path from a desktop's keyboard to the bytes the program reads. A key down is
 * translated either into key events at once or into a sign that its character will come as text,
 * which is translated separately. The first two tests compare the events themselves; the last two
 * press them into a display state and read the keys back, because the magazine's own Num Lock and
 * Caps Lock take effect there and not in the translation. Each such reading starts on a fresh
 * display with chosen lock bits, so no case inherits a lock or a queued key.
 */
#include "host/common/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "display/display_state.h"

namespace {

// Writes each event as its kind's number and its code, so that two lists compare as text and a
// failure shows both. The kind counts too: keypad 7 is (2,7), a typed 7 is (0,55). No events give
// an empty string.
std::string describe(const std::vector<KeyEvent>& events) {
  std::string out;
  for (const KeyEvent& e : events) out += "(" + std::to_string(static_cast<int>(e.kind)) + "," + std::to_string(e.code) + ")";
  return out;
}

// The codes are ints because those above 127, such as 225, would turn negative where char is
// signed.
std::vector<KeyEvent> chars(std::vector<int> codes) {
  std::vector<KeyEvent> out;
  for (int c : codes) out.push_back({KeyKind::character, c});
  return out;
}

// What the program reads after a host delivered `events` to a display whose shift-state byte is `shift_state`.
std::string keys_read(int shift_state, const std::vector<KeyEvent>& events) {
  DisplayState d;
  // The lock bits must stand before the first press: a lock key among the events toggles this
  // byte, and the keys after it follow the new value.
  d.shift_state = shift_state;
  // Everything is pressed before anything is read, so a lock pressed midway gives the expected
  // bytes only if each key is settled by the lock state at its own press.
  for (const KeyEvent& e : events) press_key(d, e);
  // An empty key means that the queue has run out. An extended key reads as a zero byte and its
  // scan code, so it is not empty and does not end the loop.
  std::string out, key;
  while (!(key = poll_key(d)).empty()) out += key;
  return out;
}

// Only the key is set; the other fields keep their defaults, and a case adds the modifiers it
// needs with the helpers below.
HostKeyDown down(HostKey key) {
  HostKeyDown k;
  k.key = key;
  return k;
}

// These helpers change their own copy and return it through the comma operator, so they nest in
// any order.
HostKeyDown with_letter(HostKeyDown k, char letter) { return k.letter = letter, k; }
HostKeyDown with_ctrl(HostKeyDown k) { return k.ctrl = true, k; }
HostKeyDown with_left_alt(HostKeyDown k) { return k.left_alt = true, k; }
HostKeyDown with_right_alt(HostKeyDown k) { return k.right_alt = true, k; }
HostKeyDown with_shift(HostKeyDown k) { return k.shift = true, k; }
HostKeyDown repeated(HostKeyDown k) { return k.repeat = true, k; }

}  // namespace

// Text arrives as UTF-8 and leaves as one code per character: é, two bytes long, becomes 130. A
// character with no code is dropped without disturbing its neighbours, so a€b still gives a and b.
TEST(KeyTranslation, TextBecomesCodePage437BytesOrNothing) {
  struct Case {
    const char* text;
    std::vector<KeyEvent> expected;
  } cases[] = {
      {"a", chars({'a'})},
      {"Z", chars({'Z'})},
      {" ", chars({' '})},
      {"~", chars({'~'})},
      {"é", chars({130})},       // a dead key or a French layout
      {"ß", chars({225})},       // German
      {"£", chars({156})},       // British
      {"½", chars({171})},
      {"Ä", chars({142})},
      {"ñé", chars({164, 130})},  // composed text may carry several characters
      {"€", {}},                 // no byte in the character set
      {"a€b", chars({'a', 'b'})},
      {"\xE2\x82", {}},          // a cut-off sequence gives nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe(translate_text(c.text, false)), describe(c.expected));
  }
}

// A key down has at most one effect here: events, a wait for text, or the full-screen toggle. Ctrl
// with a letter gives the letter's place in the alphabet, a = 1 to z = 26, taking the layout's
// letter first: the Q key carrying 'a' gives 1, not 17. Right Alt wins over Ctrl, since AltGr may
// be reported as both.
TEST(KeyTranslation, KeyDownsGiveTheirCodesOrWaitForText) {
  struct Case {
    const char* name;
    HostKeyDown key;
    std::vector<KeyEvent> expected;
    // True when the character is to come from the text event that follows. Such a case expects no
    // events, as giving both would type the character twice.
    bool takes_text;
    // A held Alt+Enter expects false, or the key's repeats would flip the screen back and forth.
    bool toggles_full_screen;
  } cases[] = {
      {"Esc", down(HostKey::escape), chars({27}), false, false},
      {"Enter", down(HostKey::enter), chars({13}), false, false},
      {"keypad Enter", down(HostKey::numpad_enter), chars({13}), false, false},
      {"Backspace", down(HostKey::backspace), chars({8}), false, false},
      {"Tab", down(HostKey::tab), chars({9}), false, false},
      {"Up", down(HostKey::arrow_up), {{KeyKind::extended, scan::up}}, false, false},
      {"Down", down(HostKey::arrow_down), {{KeyKind::extended, scan::down}}, false, false},
      {"Left", down(HostKey::arrow_left), {{KeyKind::extended, scan::left}}, false, false},
      {"Right", down(HostKey::arrow_right), {{KeyKind::extended, scan::right}}, false, false},
      {"Home", down(HostKey::home), {{KeyKind::extended, scan::home}}, false, false},
      {"End", down(HostKey::end), {{KeyKind::extended, scan::end}}, false, false},
      {"PgUp", down(HostKey::page_up), {{KeyKind::extended, scan::page_up}}, false, false},
      {"PgDn", down(HostKey::page_down), {{KeyKind::extended, scan::page_down}}, false, false},
      {"Ins", down(HostKey::insert), {{KeyKind::extended, scan::insert}}, false, false},
      {"Del", down(HostKey::del), {{KeyKind::extended, scan::del}}, false, false},
      {"F1", down(HostKey::f1), {{KeyKind::extended, 59}}, false, false},
      {"F5", down(HostKey::f5), {{KeyKind::extended, 63}}, false, false},
      {"F10", down(HostKey::f10), {{KeyKind::extended, 68}}, false, false},
      {"F12 means nothing", down(HostKey::f12), {}, false, false},
      {"F11 toggles full screen", down(HostKey::f11), {}, false, true},
      {"Alt+Enter toggles full screen", with_left_alt(down(HostKey::enter)), {}, false, true},
      {"AltGr+Enter toggles full screen", with_right_alt(down(HostKey::enter)), {}, false, true},
      {"Alt+keypad Enter toggles full screen", with_left_alt(down(HostKey::numpad_enter)), {}, false, true},
      {"a held Alt+Enter toggles once", repeated(with_left_alt(down(HostKey::enter))), {}, false, false},
      {"keypad 7", down(HostKey::numpad_7), {{KeyKind::keypad, 7}}, false, false},
      {"keypad 0", down(HostKey::numpad_0), {{KeyKind::keypad, 0}}, false, false},
      {"keypad point", down(HostKey::numpad_decimal), {{KeyKind::keypad, 10}}, false, false},
      {"keypad plus", down(HostKey::numpad_add), chars({'+'}), false, false},
      {"keypad minus", down(HostKey::numpad_subtract), chars({'-'}), false, false},
      {"Shift alone", down(HostKey::shift_left), {{KeyKind::modifier, 0}}, false, false},
      {"Ctrl alone", down(HostKey::control_right), {{KeyKind::modifier, 0}}, false, false},
      {"Alt alone", down(HostKey::alt_left), {{KeyKind::modifier, 0}}, false, false},
      {"Caps Lock", down(HostKey::caps_lock), {{KeyKind::caps_lock, 0}}, false, false},
      {"Num Lock", down(HostKey::num_lock), {{KeyKind::num_lock, 0}}, false, false},
      {"a held Caps Lock toggles once", repeated(down(HostKey::caps_lock)), {}, false, false},
      {"a held Up repeats", repeated(down(HostKey::arrow_up)), {{KeyKind::extended, scan::up}}, false, false},
      {"a letter waits for its text", with_letter(down(HostKey::letter_a), 'a'), {}, true, false},
      {"a shifted letter waits for its text", with_shift(with_letter(down(HostKey::letter_a), 'a')), {}, true, false},
      {"a held letter waits for its text", repeated(with_letter(down(HostKey::letter_a), 'a')), {}, true, false},
      {"Space waits for its text", down(HostKey::space), {}, true, false},
      {"an unnamed key waits for its text", down(HostKey::typing), {}, true, false},
      {"Ctrl+A", with_ctrl(with_letter(down(HostKey::letter_a), 'a')), chars({1}), false, false},
      {"Ctrl+Z", with_ctrl(with_letter(down(HostKey::letter_z), 'z')), chars({26}), false, false},
      {"Ctrl+letter follows the layout", with_ctrl(with_letter(down(HostKey::letter_q), 'a')), chars({1}), false, false},
      {"Ctrl+letter without a layout letter", with_ctrl(down(HostKey::letter_c)), chars({3}), false, false},
      {"Ctrl+digit gives nothing", with_ctrl(down(HostKey::typing)), {}, false, false},
      {"Alt+letter is dropped", with_left_alt(with_letter(down(HostKey::letter_x), 'x')), {}, false, false},
      {"AltGr+key types", with_right_alt(down(HostKey::letter_q)), {}, true, false},
      {"AltGr reported as Ctrl+right Alt types", with_ctrl(with_right_alt(down(HostKey::typing))), {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostKeyDownResult result = translate_key_down(c.key);
    EXPECT_EQ(describe(result.events), describe(c.expected));
    EXPECT_EQ(result.takes_text, c.takes_text);
    EXPECT_EQ(result.toggles_full_screen, c.toggles_full_screen);
  }
}

TEST(KeyTranslation, KeypadFollowsTheMagazinesNumLock) {
  struct Case {
    const char* name;
    HostKey key;
    // Built from single characters because a string literal with a leading zero byte would be cut
    // off there and read as empty.
    std::string with_num_lock, without_num_lock;
  } cases[] = {
      {"keypad 7", HostKey::numpad_7, "7", std::string{'\0', 71}},
      {"keypad 8", HostKey::numpad_8, "8", std::string{'\0', 72}},
      {"keypad 2", HostKey::numpad_2, "2", std::string{'\0', 80}},
      {"keypad 0", HostKey::numpad_0, "0", std::string{'\0', 82}},
      {"keypad point", HostKey::numpad_decimal, ".", std::string{'\0', 83}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Translated once and played under three lock states: the event names the keypad key, and the
    // digit or cursor key is chosen only when it is pressed.
    std::vector<KeyEvent> events = translate_key_down(down(c.key)).events;
    EXPECT_EQ(keys_read(num_lock_bit, events), c.with_num_lock);
    EXPECT_EQ(keys_read(0, events), c.without_num_lock);
    // Caps Lock alone must not bring out the digits.
    EXPECT_EQ(keys_read(caps_lock_bit, events), c.without_num_lock);
  }
  // The reader's own Num Lock press switches the magazine's bit, and with it what the keypad gives.
  std::vector<KeyEvent> events = translate_key_down(down(HostKey::numpad_8)).events;
  for (const KeyEvent& e : translate_key_down(down(HostKey::num_lock)).events) events.push_back(e);
  for (const KeyEvent& e : translate_key_down(down(HostKey::numpad_8)).events) events.push_back(e);
  // With Num Lock off, the first 8 is Up (0, 72), the lock goes on, and the second is a digit.
  // Starting with it on gives the reverse, so the press toggles the bit rather than setting it.
  EXPECT_EQ(keys_read(0, events), std::string({'\0', 72, '8'}));
  EXPECT_EQ(keys_read(num_lock_bit, events), std::string({'8', '\0', 72}));
}

// Two swaps of case are at work: the translation undoes the desktop's Caps Lock, and the
// magazine's bit then applies its own. With both on, a typed A becomes a and reads as A again.
TEST(KeyTranslation, LettersComeOutInTheMagazinesCaseWhateverTheDesktopCapsLock) {
  // The desktop types letters in its own case; the magazine reads them in the case its own Caps Lock bit gives.
  struct Case {
    const char* name;
    const char* typed;  // what the desktop's text event carries
    bool desktop_caps;
    int magazine_bits;
    // Bytes as the program reads them, so é is the single byte 0x82 and not its UTF-8 form.
    std::string read;
  } cases[] = {
      {"a, no locks", "a", false, 0, "a"},
      {"Shift+a, no locks", "A", false, 0, "A"},
      {"a, magazine caps", "a", false, caps_lock_bit, "A"},
      {"Shift+a, magazine caps", "A", false, caps_lock_bit, "a"},
      {"a, desktop caps", "A", true, 0, "a"},
      {"Shift+a, desktop caps", "a", true, 0, "A"},
      {"a, both caps", "A", true, caps_lock_bit, "A"},
      {"Shift+a, both caps", "a", true, caps_lock_bit, "a"},
      {"digits keep their case", "7", true, caps_lock_bit, "7"},
      {"signs keep their case", "+?", true, 0, "+?"},
      {"accented letters are not swapped", "é", true, caps_lock_bit, "\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_read(c.magazine_bits, translate_text(c.typed, c.desktop_caps)), c.read);
  }
  // The reader's Caps Lock press toggles the magazine's bit, not a case of its own.
  std::vector<KeyEvent> events = translate_text("a", false);
  for (const KeyEvent& e : translate_key_down(down(HostKey::caps_lock)).events) events.push_back(e);
  for (const KeyEvent& e : translate_text("A", true)) events.push_back(e);
  // The first a is read as A under the set bit. The lock press clears the bit, and the desktop's
  // A, turned back to a, then stays small.
  EXPECT_EQ(keys_read(caps_lock_bit, events), "Aa");
}
