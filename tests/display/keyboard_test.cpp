// The key queue and the shift-state byte: key strings from read_key and
// poll_key, the queue's capacity, wait_for_key, and the Num Lock and Caps
// Lock states applied to key presses.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "support/scripted_host.h"
#include "display/state_difference.h"
#include "support/test_support.h"

namespace {

KeyEvent character(int code) { return {KeyKind::character, code}; }
KeyEvent extended(int code) { return {KeyKind::extended, code}; }
KeyEvent keypad(int code) { return {KeyKind::keypad, code}; }
const KeyEvent shift{KeyKind::modifier, 0};
const KeyEvent num_lock{KeyKind::num_lock, 0};
const KeyEvent caps_lock{KeyKind::caps_lock, 0};

// A reader that records what the program asks for and presses the next group of keys each time (nothing when
// asked to poll with no group left; a wait or read with nothing left ends the run), through the scripted host.
struct RecordingReader {
  std::deque<std::vector<KeyEvent>> groups;
  std::vector<KeyWait> asked;
  ScriptedHost host{[this](HostWait& wait) { return at_wait(wait.kind()); }};
  WaitReply at_wait(KeyWait wait) {
    asked.push_back(wait);
    if (groups.empty()) return {{}, wait != KeyWait::poll};
    WaitReply reply{groups.front(), false};
    groups.pop_front();
    return reply;
  }
};

std::string show(const std::string& key) {
  std::string out;
  for (char c : key) out += std::to_string(static_cast<uint8_t>(c)) + " ";
  return out;
}

TEST(KeyStrings, PollGivesScanCodesAndReadDropsThem) {
  struct Case {
    const char* name;
    KeyEvent key;
    std::string polled, read;
  };
  const Case cases[] = {
      {"Up", extended(scan::up), std::string{'\0', 'H'}, std::string(1, '\0')},
      {"Down", extended(scan::down), std::string{'\0', 'P'}, std::string(1, '\0')},
      {"F1", extended(scan::f1), std::string{'\0', ';'}, std::string(1, '\0')},
      {"Esc", character(27), "\x1b", "\x1b"},
      {"Space", character(32), " ", " "},
      {"letter", character('q'), "q", "q"},
      {"character 128", character(128), "\x80", "\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    press_key(d, c.key);
    EXPECT_EQ(show(poll_key(d)), show(c.polled));
    EXPECT_EQ(poll_key(d), "");
    press_key(d, c.key);
    press_key(d, character('x'));
    EXPECT_EQ(show(read_key(d)), show(c.read));
    EXPECT_EQ(read_key(d), "x") << "the scan code is not returned by a later read";
  }
}

TEST(KeyQueue, HoldsFifteenKeysAndDropsTheRest) {
  DisplayState d = graphics_display();
  for (int i = 0; i < 16; ++i) press_key(d, character('a' + i));
  std::string taken;
  for (std::string key = poll_key(d); !key.empty(); key = poll_key(d)) taken += key;
  EXPECT_EQ(taken, "abcdefghijklmno");
  press_key(d, character('z'));
  EXPECT_EQ(poll_key(d), "z") << "a key pressed after the queue emptied is queued again";
}

TEST(KeyQueue, ReadWaitsForTheHostOnlyWhenEmpty) {
  DisplayState d = graphics_display();
  RecordingReader reader;
  d.host = &reader.host;
  press_key(d, character('a'));
  reader.groups = {{}, {character('b')}};
  EXPECT_EQ(read_key(d), "a");
  EXPECT_TRUE(reader.asked.empty());
  EXPECT_EQ(read_key(d), "b");
  EXPECT_EQ(reader.asked, (std::vector<KeyWait>{KeyWait::read, KeyWait::read}));

  DisplayState alone = graphics_display();
  EXPECT_EQ(poll_key(alone), "");
  EXPECT_THROW(read_key(alone), RunStopped) << "without a host no key can come";
}

TEST(WaitForKey, ShiftAloneEndsTheWaitAndQueuesNothing) {
  DisplayState d = graphics_display();
  RecordingReader reader;
  d.host = &reader.host;
  reader.groups = {{shift}};
  wait_for_key(d);
  EXPECT_EQ(reader.asked, std::vector<KeyWait>{KeyWait::wait});
  EXPECT_EQ(poll_key(d), "");
}

TEST(WaitForKey, KeysAlreadyQueuedDoNotEndTheWait) {
  DisplayState d = graphics_display();
  RecordingReader reader;
  d.host = &reader.host;
  press_key(d, character('q'));
  reader.groups = {{}, {character('z')}};  // the host returns once without a press, then presses z
  wait_for_key(d);
  EXPECT_EQ(reader.asked, (std::vector<KeyWait>{KeyWait::wait, KeyWait::wait}));
  EXPECT_EQ(poll_key(d), "q");
  EXPECT_EQ(poll_key(d), "z") << "the key that ended the wait stays queued";
}

TEST(Locks, NumLockDecidesDigitOrCursorKey) {
  struct Case {
    int key;
    std::string off, on;
  };
  const Case cases[] = {
      {8, {'\0', 'H'}, "8"}, {7, {'\0', 'G'}, "7"}, {9, {'\0', 'I'}, "9"}, {4, {'\0', 'K'}, "4"},
      {5, {'\0', 'L'}, "5"}, {6, {'\0', 'M'}, "6"}, {1, {'\0', 'O'}, "1"}, {2, {'\0', 'P'}, "2"},
      {3, {'\0', 'Q'}, "3"}, {0, {'\0', 'R'}, "0"}, {10, {'\0', 'S'}, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keypad " + std::to_string(c.key));
    DisplayState d = graphics_display();
    set_shift_state(d, 0);
    press_key(d, keypad(c.key));
    set_shift_state(d, num_lock_bit);
    press_key(d, keypad(c.key));
    EXPECT_EQ(show(poll_key(d)), show(c.off));
    EXPECT_EQ(show(poll_key(d)), show(c.on));
  }
}

TEST(Locks, CapsLockSwapsTheCaseOfLettersOnly) {
  const std::string typed = "aZq1+{\x84 ";
  for (bool caps : {false, true}) {
    SCOPED_TRACE(caps ? "Caps Lock on" : "Caps Lock off");
    DisplayState d = graphics_display();
    set_shift_state(d, caps ? caps_lock_bit | num_lock_bit : num_lock_bit);
    for (char c : typed) press_key(d, character(static_cast<uint8_t>(c)));
    std::string got;
    for (size_t i = 0; i < typed.size(); ++i) got += poll_key(d);
    EXPECT_EQ(got, caps ? "AzQ1+{\x84 " : typed);
  }
}

TEST(Locks, StateChangesActOnLaterKeysOnly) {
  DisplayState d = graphics_display();
  press_key(d, character('a'));
  press_key(d, keypad(8));
  set_shift_state(d, caps_lock_bit | num_lock_bit);
  press_key(d, character('b'));
  press_key(d, keypad(8));
  set_shift_state(d, 0);
  EXPECT_EQ(poll_key(d), "a");
  EXPECT_EQ(show(poll_key(d)), show({'\0', 'H'}));
  EXPECT_EQ(poll_key(d), "B");
  EXPECT_EQ(poll_key(d), "8");
}

TEST(Locks, LockKeysToggleTheirBitsAndQueueNothing) {
  DisplayState d = graphics_display();
  set_shift_state(d, 0x83);
  press_key(d, caps_lock);
  EXPECT_EQ(shift_state(d), 0x83 | caps_lock_bit);
  press_key(d, num_lock);
  EXPECT_EQ(shift_state(d), 0x83 | caps_lock_bit | num_lock_bit);
  press_key(d, caps_lock);
  EXPECT_EQ(shift_state(d), 0x83 | num_lock_bit);
  press_key(d, num_lock);
  EXPECT_EQ(shift_state(d), 0x83);
  press_key(d, shift);
  EXPECT_EQ(poll_key(d), "");
  press_key(d, num_lock);
  press_key(d, keypad(3));
  EXPECT_EQ(poll_key(d), "3");
}

TEST(Locks, ShiftStateIsOneByte) {
  for (int byte : {256, -1, 1000}) {
    SCOPED_TRACE(byte);
    DisplayState d = graphics_display();
    set_shift_state(d, 0x40);
    DisplayState before = d;
    set_shift_state(d, byte);
    EXPECT_EQ(d.last_error, illegal_function_call);
    EXPECT_EQ(state_difference(before, d), "");
  }
  DisplayState d = graphics_display();
  set_shift_state(d, 255);
  EXPECT_EQ(d.last_error, 0);
  EXPECT_EQ(shift_state(d), 255);
}

// A host that keeps what the display layer records: the presses of each wait, as it hears of them.
struct KeptWaits : RecordingReader {
  struct Keeper : ScriptedHost {
    using ScriptedHost::ScriptedHost;
    std::vector<std::vector<KeyEvent>> kept;
    void keys_accepted(const DisplayState&, const std::vector<KeyEvent>& presses) override { kept.push_back(presses); }
  };
  Keeper keeper{[this](HostWait& wait) { return at_wait(wait.kind()); }};
};

std::string shown_presses(const std::vector<std::vector<KeyEvent>>& waits) {
  std::string out;
  for (const std::vector<KeyEvent>& presses : waits) {
    out += "[";
    for (const KeyEvent& key : presses) out += " " + std::to_string(static_cast<int>(key.kind)) + ":" + std::to_string(key.code);
    out += " ]";
  }
  return out;
}

TEST(Recording, KeepsTheAcceptedPressesOfEachWaitWithTheLocksAtTheStart) {
  const KeyEvent a = character('a'), b = character('b');
  std::vector<KeyEvent> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(character('a' + i));
  std::vector<KeyEvent> fifteen(sixteen.begin(), sixteen.end() - 1);
  struct Case {
    const char* name;
    int start_shift_state;
    std::vector<std::vector<KeyEvent>> groups;      // what the reader presses at each wait
    std::function<void(DisplayState&)> program;     // what the program asks for
    std::vector<std::vector<KeyEvent>> recorded;
  };
  auto reads = [](int n) { return [n](DisplayState& d) { for (int i = 0; i < n; ++i) read_key(d); }; };
  auto polls = [](int n) { return [n](DisplayState& d) { for (int i = 0; i < n; ++i) poll_key(d); }; };
  const Case cases[] = {
      {"a key a wait", 0, {{a}, {b}}, reads(2), {{a}, {b}}},
      {"keys typed ahead stay one wait", 0, {{a, b, shift}}, reads(2), {{a, b, shift}}},
      {"a wait that brought nothing is not kept", 0, {{}, {a}, {}}, polls(3), {{a}}},
      {"lock keys are kept as toggles", 0, {{num_lock}, {caps_lock, a}}, polls(2), {{num_lock}, {caps_lock, a}}},
      {"the locks at the start lead the first wait only", num_lock_bit | caps_lock_bit, {{a}, {b}}, reads(2),
       {{num_lock, caps_lock, a}, {b}}},
      {"Num Lock alone at the start", num_lock_bit, {{keypad(7)}}, reads(1), {{num_lock, keypad(7)}}},
      {"a press the full queue drops is not kept", 0, {sixteen}, polls(1), {fifteen}},
      {"a wait ended by dropped presses alone keeps a press that queues nothing", 0, {fifteen, {a}},
       [b](DisplayState& d) {
         poll_key(d);
         press_key(d, b);  // the queue is full again
         wait_for_key(d);
       },
       {fifteen, {shift}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    set_shift_state(d, c.start_shift_state);
    KeptWaits reader;
    reader.groups = {c.groups.begin(), c.groups.end()};
    d.host = &reader.keeper;
    c.program(d);
    EXPECT_EQ(shown_presses(reader.keeper.kept), shown_presses(c.recorded));
  }
}

TEST(KeyStrings, UpperCaseChangesOnlyLowerCaseLetters) {
  EXPECT_EQ(upper_case(std::string{'a', 'z', 'A', '{', '`', '\x84', '\0', 'H', 'q'}),
            (std::string{'A', 'Z', 'A', '{', '`', '\x84', '\0', 'H', 'Q'}));
}

}  // namespace
