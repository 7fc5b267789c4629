// The key names of the pages: each is the string the reads give for its key.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "display/display.h"
#include "display/display_state.h"
#include "display/display_host.h"
#include "display/keys.h"

namespace {

TEST(KeyNames, AreTheStringsPollAndReadGiveForTheirKeys) {
  struct Case {
    const char* name;
    std::string_view named;
    KeyEvent key;
    std::string polled;  // written out byte by byte, apart from the scan-code table
  };
  const Case cases[] = {
      {"key_up", key_up, {KeyKind::extended, 72}, std::string{'\0', 'H'}},
      {"key_down", key_down, {KeyKind::extended, 80}, std::string{'\0', 'P'}},
      {"key_left", key_left, {KeyKind::extended, 75}, std::string{'\0', 'K'}},
      {"key_right", key_right, {KeyKind::extended, 77}, std::string{'\0', 'M'}},
      {"key_escape", key_escape, {KeyKind::character, 27}, "\x1b"},
      {"key_enter", key_enter, {KeyKind::character, 13}, "\r"},
      {"key_space", key_space, {KeyKind::character, 32}, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(c.named), c.polled);
    DisplayState d;
    press_key(d, c.key);
    press_key(d, c.key);
    EXPECT_EQ(poll_key(d), std::string(c.named));
    // The read gives an extended key's zero byte alone, an ordinary key whole.
    EXPECT_EQ(read_key(d), std::string(c.named.substr(0, 1)));
  }
}

// The arrows of the keypad, with Num Lock off, are the same keys as the cursor keys.
TEST(KeyNames, KeypadArrowsWithoutNumLockAreTheCursorKeys) {
  struct Case {
    int digit;
    std::string_view named;
  };
  for (const Case& c : {Case{8, key_up}, Case{2, key_down}, Case{4, key_left}, Case{6, key_right}}) {
    SCOPED_TRACE(c.digit);
    DisplayState d;
    press_key(d, {KeyKind::keypad, c.digit});
    EXPECT_EQ(poll_key(d), std::string(c.named));
  }
}

}  // namespace
