// The host contract: what a host may do at a key wait through its HostWait, and what the display layer answers.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace {

KeyEvent character(int code) { return {KeyKind::character, code}; }
const KeyEvent shift{KeyKind::modifier, 0};
const KeyEvent num_lock{KeyKind::num_lock, 0};
const KeyEvent caps_lock{KeyKind::caps_lock, 0};

// A host sees the state only read-only: writing a field of it does not compile.
static_assert(std::is_same_v<decltype(std::declval<HostWait&>().display()), const DisplayState&>);

TEST(HostLocks, AreTakenOnlyWhileNoKeyHasBeenPressedInTheRun) {
  constexpr int other_bits = 0x0F;  // Shift, Ctrl and Alt as the byte held them
  struct Case {
    const char* name;
    int start_shift_state;
    std::vector<KeyEvent> earlier_wait;  // pressed at a wait before the one that offers the locks
    std::vector<KeyEvent> before_offer;  // pressed at the offering wait, before the offer
    HostLocks offered;
    bool taken;
    int shift_state_after;
  };
  const Case cases[] = {
      {"before any press: taken", other_bits, {}, {}, {true, true}, true, other_bits | num_lock_bit | caps_lock_bit},
      {"before any press: both off replaces both on", other_bits | num_lock_bit | caps_lock_bit, {}, {}, {false, false},
       true, other_bits},
      {"before any press: one lock of each", caps_lock_bit, {}, {}, {true, false}, true, num_lock_bit},
      {"after a key at the same wait: ignored", other_bits, {}, {character('a')}, {true, true}, false, other_bits},
      {"after a lock key: ignored, the toggle stays", 0, {}, {caps_lock}, {true, false}, false, caps_lock_bit},
      {"after a modifier alone: ignored", num_lock_bit, {}, {shift}, {false, true}, false, num_lock_bit},
      {"after a key at an earlier wait: ignored", other_bits, {character('a')}, {}, {true, true}, false, other_bits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState d = graphics_display();
    set_shift_state(d, c.start_shift_state);
    int waits = 0;
    bool taken = !c.taken;
    ScriptedHost host([&](HostWait& wait) {
      if (++waits == 1 && !c.earlier_wait.empty()) return WaitReply{c.earlier_wait, false};
      for (const KeyEvent& key : c.before_offer) wait.press_key(key);
      taken = wait.offer_host_locks(c.offered);
      return WaitReply{};
    });
    d.host = &host;
    if (!c.earlier_wait.empty()) poll_key(d);
    poll_key(d);
    d.host = nullptr;
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(shift_state(d), c.shift_state_after);
  }
}

TEST(HostLocks, TheLastOfSeveralOffersBeforeTheFirstKeyStandsAndGovernsIt) {
  // The shell offers the locks it was given as the run starts; a host that learns them for sure later (the window
  // on getting the keyboard) offers them again before the first key, which then meets them.
  DisplayState d = graphics_display();
  EXPECT_TRUE(offer_host_locks(d, {false, false}));
  ScriptedHost host([](HostWait& wait) {
    EXPECT_TRUE(wait.offer_host_locks({false, true}));
    wait.press_key(character('q'));
    EXPECT_FALSE(wait.offer_host_locks({true, false}));
    return WaitReply{};
  });
  d.host = &host;
  EXPECT_EQ(read_key(d), "Q");
  d.host = nullptr;
  EXPECT_EQ(shift_state(d), caps_lock_bit);
  EXPECT_FALSE(offer_host_locks(d, {true, true}));
  EXPECT_EQ(shift_state(d), caps_lock_bit);
}

TEST(HostWaits, AreAnsweredByAPressSinceTheyBeganOrForAReadOrPollByAQueuedKey) {
  std::vector<KeyEvent> fifteen;
  for (int i = 0; i < key_queue_capacity; ++i) fifteen.push_back(character('a' + i));
  struct Case {
    const char* name;
    std::vector<KeyEvent> queued_before;  // pressed before the wait began
    std::vector<KeyEvent> pressed;        // pressed through the wait
    bool read_at_start, wait_at_start, poll_at_start;
    bool read_after, wait_after, poll_after;
  };
  const Case cases[] = {
      {"an empty queue, nothing pressed", {}, {}, false, false, false, false, false, false},
      {"a key queued before the wait", {character('x')}, {}, true, false, true, true, false, true},
      {"a key pressed", {}, {character('x')}, false, false, false, true, true, true},
      {"a press that the full queue dropped", fifteen, {character('z')}, true, false, true, true, true, true},
      {"a modifier alone", {}, {shift}, false, false, false, true, true, true},
      {"a lock key alone", {}, {num_lock}, false, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::pair<KeyWait, std::pair<bool, bool>> kinds[] = {
        {KeyWait::read, {c.read_at_start, c.read_after}},
        {KeyWait::wait, {c.wait_at_start, c.wait_after}},
        {KeyWait::poll, {c.poll_at_start, c.poll_after}},
    };
    for (const auto& [kind, expected] : kinds) {
      SCOPED_TRACE(kind == KeyWait::read ? "read" : kind == KeyWait::wait ? "wait" : "poll");
      DisplayState d = graphics_display();
      for (const KeyEvent& key : c.queued_before) press_key(d, key);
      HostWait wait(d, kind);
      EXPECT_EQ(wait.answered(), expected.first);
      for (const KeyEvent& key : c.pressed) wait.press_key(key);
      EXPECT_EQ(wait.answered(), expected.second);
    }
  }
}

// A host that returns from a read or a wait only once it is answered gives the program what it waited for: a key
// for read_key, a new press for wait_for_key, however many presses it takes.
TEST(HostWaits, AHostThatWaitsForTheAnswerEndsEachKindOfWaitAsTheProgramNeeds) {
  DisplayState d = graphics_display();
  std::vector<KeyEvent> arriving = {shift, caps_lock, character('a'), shift, character('b')};
  size_t next = 0;
  int asked = 0;
  ScriptedHost host([&](HostWait& wait) {
    ++asked;
    while (!wait.answered() && next < arriving.size()) wait.press_key(arriving[next++]);
    return WaitReply{{}, !wait.answered()};
  });
  d.host = &host;
  // The read's first ask ends on Shift alone (a press), so the read asks again, then again after Caps Lock.
  EXPECT_EQ(read_key(d), "A");
  EXPECT_EQ(asked, 3);
  wait_for_key(d);  // Shift is a press: the wait ends on it, leaving the queue as it was
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(d.key_queue.size(), 0u);
  EXPECT_EQ(poll_key(d), "B");
  EXPECT_EQ(asked, 5);
  d.host = nullptr;
}

TEST(HostWaits, ChangedRowsAreForgottenOnlyWhenTheHostSaysItShowedThem) {
  DisplayState d = graphics_display();
  screen_shown(d);
  fill_box(d, at(0, 100), at(639, 119), 3);
  HostWait wait(d, KeyWait::poll);
  EXPECT_EQ(wait.changed_rows().top, 100);
  EXPECT_EQ(wait.changed_rows().bottom, 119);
  EXPECT_TRUE(wait.display().screen_changed);
  wait.screen_shown();
  EXPECT_GT(wait.changed_rows().top, wait.changed_rows().bottom);
  EXPECT_FALSE(d.screen_changed);
}

TEST(HostRuns, AttachedHostIsAskedAndADetachedOneEndsTheWaitAsASpentScript) {
  DisplayState d = graphics_display();
  int asked = 0;
  ScriptedHost host([&](HostWait&) {
    ++asked;
    return WaitReply{{character('k')}, false};
  });
  attach_host(d, host);
  EXPECT_EQ(read_key(d), "k");
  EXPECT_EQ(asked, 1);
  detach_host(d);
  try {
    read_key(d);
    ADD_FAILURE() << "no RunStopped thrown";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.ending, RunEnding::keys_exhausted);
  }
  EXPECT_EQ(asked, 1);
}

TEST(ErrorSkipping, OnCountsTheErrorOffEndsTheRun) {
  DisplayState d = graphics_display();
  set_error_skipping(d, true);
  set_shift_state(d, 300);
  EXPECT_EQ(d.error_count, 1u);
  set_error_skipping(d, false);
  try {
    set_shift_state(d, 300);
    ADD_FAILURE() << "no RunStopped thrown";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.ending, RunEnding::fatal_error);
    EXPECT_EQ(stop.error_code, illegal_function_call);
  }
}

}  // namespace
