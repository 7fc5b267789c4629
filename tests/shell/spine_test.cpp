// The program's run: the two waits, the keyboard locks, the navigation loop's
// wrap-around and how a run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "shell/magazine.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace {

// What the screen and the keyboard showed when the program asked for a key.
struct Moment {
  int shift_state;
  int mode;
  std::string section_number, page_number;  // the footer's two number fields
  std::vector<uint8_t> pixels;
};

struct RunRecord {
  MagazineRun outcome;  // with the display as the run left it
  std::vector<Moment> moments;
};

RunRecord run(const std::string& script, int shift_state = 0) {
  RunRecord r;
  ScriptedHost host(in_turn(script_groups(script), [&r](const DisplayState& d, KeyWait, size_t) {
    r.moments.push_back({d.shift_state, d.mode, d.mode == graphics_mode ? text_at(d, 28, 12, 2) : "",
                         d.mode == graphics_mode ? text_at(d, 28, 76, 2) : "", d.pixels});
  }));
  r.outcome = run_magazine(host, {(shift_state & num_lock_bit) != 0, (shift_state & caps_lock_bit) != 0});
  return r;
}

}  // namespace

TEST(ProgramRun, EscOnTheTitlePageOnlyContinues) {
  RunRecord r = run("{Esc} {Esc}");
  EXPECT_EQ(r.outcome.ending, RunEnding::exit_page);
  ASSERT_EQ(r.moments.size(), 2u);
  EXPECT_EQ(r.outcome.display->mode, text_mode);
}

TEST(ProgramRun, EscAtTheMastheadLeavesTheLocksAsTheReaderHadThem) {
  for (int start : {0, num_lock_bit, caps_lock_bit, num_lock_bit | caps_lock_bit}) {
    SCOPED_TRACE(start);
    RunRecord r = run("x {Esc}", start);
    EXPECT_EQ(r.outcome.ending, RunEnding::exit_page);
    EXPECT_EQ(r.outcome.display->shift_state, start);
    for (const Moment& m : r.moments) EXPECT_EQ(m.shift_state, start);
  }
}

TEST(ProgramRun, AnArrowAnswersOneWaitOnly) {
  // The arrow counts as the title page's key; the masthead then takes Esc.
  RunRecord r = run("{Up} {Esc}");
  EXPECT_EQ(r.outcome.ending, RunEnding::exit_page);
  EXPECT_EQ(r.moments.size(), 2u);
}

TEST(ProgramRun, LocksAreSwitchedForTheRunAndSwitchedBackAtTheEnd) {
  struct Case {
    const char* name;
    int start;
    int during;
  } cases[] = {
      {"both off", 0, caps_lock_bit},
      {"num lock on", num_lock_bit, caps_lock_bit},
      {"caps lock on", caps_lock_bit, caps_lock_bit},
      {"both on", num_lock_bit | caps_lock_bit, caps_lock_bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecord r = run("x x a + q {Esc}", c.start);
    ASSERT_EQ(r.outcome.ending, RunEnding::exit_page);
    ASSERT_GE(r.moments.size(), 4u);
    EXPECT_EQ(r.moments[0].shift_state, c.start);  // the title page's wait
    EXPECT_EQ(r.moments[1].shift_state, c.start);  // the masthead's wait
    EXPECT_EQ(r.moments[2].shift_state, c.during);  // the first index page
    EXPECT_EQ(r.moments.back().shift_state, c.during);
    EXPECT_EQ(r.outcome.display->shift_state, c.start);
  }
}

TEST(ProgramRun, RestoreInvertsTheBitsItChanged) {
  // The reader switches Num Lock back on and Caps Lock off during the run: the restore inverts both again.
  RunRecord r = run("x x a {NumLock} {CapsLock} {Esc}", num_lock_bit);
  ASSERT_EQ(r.outcome.ending, RunEnding::exit_page);
  EXPECT_EQ(r.outcome.display->shift_state, caps_lock_bit);
}

TEST(ProgramRun, EscOnTheFirstIndexPageSkipsTheLoopAndRestoresTheLocks) {
  RunRecord r = run("x x {Esc}", num_lock_bit);
  EXPECT_EQ(r.outcome.ending, RunEnding::exit_page);
  EXPECT_EQ(r.moments.size(), 3u);
  EXPECT_EQ(r.outcome.display->shift_state, num_lock_bit);
}

TEST(NavigationLoop, PlusAndMinusWrapAround) {
  // The footer's page number at every key wait from the first section on: a section shows its number while it
  // runs; a puzzle repaints the bar without numbers when it is left (white cells read as blanks on white).
  const std::string left = "  ";
  struct Case {
    const char* script;
    std::string shown;
  } cases[] = {
      {"x x a + q + 0 + {Esc}", " 1, 2," + left + ", 3," + left + ", 1"},
      {"x x a - 0 - q - {Esc}", " 1, 3," + left + ", 2," + left + ", 1"},
      {"x x c 0 + {Esc}", " 3," + left + ", 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunRecord r = run(c.script);
    ASSERT_EQ(r.outcome.ending, RunEnding::exit_page);
    std::string shown;
    for (size_t i = 3; i < r.moments.size(); ++i) shown += (shown.empty() ? "" : ",") + r.moments[i].page_number;
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(NavigationLoop, OtherKeysChangeNothingAndDrawNothing) {
  RunRecord r = run("x x a 1 z {Enter} {Up} {F5} {Tab} {Shift} {Esc}");
  ASSERT_EQ(r.outcome.ending, RunEnding::exit_page);
  // Moment 3 is the loop's first poll after the editorial; every later poll shows the same screen.
  ASSERT_GE(r.moments.size(), 10u);
  for (size_t i = 4; i < r.moments.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first_difference(r.moments[3].pixels, r.moments[i].pixels), "");
  }
}

TEST(NavigationLoop, AChoiceOfNothingFirstShowsZerosAndThenPageThree) {
  RunRecord r = run("x x d {Shift} + {Shift} - 0 {Esc}");
  ASSERT_EQ(r.outcome.ending, RunEnding::exit_page);
  ASSERT_GE(r.moments.size(), 8u);
  EXPECT_EQ(r.moments[3].section_number, " 0");
  EXPECT_EQ(r.moments[3].page_number, " 0");
  // The dispatcher set the page number to 3, so "+" shows page 1 (the editorial, whose numbers stay on the bar)
  // and "-" then page 3.
  EXPECT_EQ(r.moments[5].page_number, " 1");
  EXPECT_EQ(r.moments[5].section_number, " 1");
  EXPECT_EQ(r.moments[7].page_number, " 3");
}

TEST(NavigationLoop, QuestionMarkThenEscEndsWithoutRepaintingTheFooter) {
  RunRecord r = run("x x a ? {Esc}");
  ASSERT_EQ(r.outcome.ending, RunEnding::exit_page);
  ASSERT_EQ(r.moments.size(), 5u);
  // The index page's wait still shows the editorial's footer numbers.
  EXPECT_EQ(r.moments[4].page_number, " 1");
}

TEST(ProgramRun, ARunWhoseKeysRunOutSaysSo) {
  RunRecord r = run("x x a");
  EXPECT_EQ(r.outcome.ending, RunEnding::keys_exhausted);
}
