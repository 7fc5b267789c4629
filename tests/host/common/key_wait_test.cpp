// The one key wait: its steps in the order each host's shape of them calls them, and what it answers, for a read,
// a wait and a poll, with a key already queued, one typed at once, one that comes later, a stop, and an input that
// ends; and the headless host's script through the same loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/key_wait.h"
#include "host/headless/headless_host.h"
#include "support/test_support.h"

namespace {

// What comes to the platform while it waits.
enum class Comes {
  queued,   // a key in the queue before the wait began, and a press with the third input
  typed,    // a press with the first input
  pressed,  // a press with the third input, after two blocks
  stopped,  // the reader goes with the second input
  ends,     // the platform's input ends: it cannot block
};

// The shape of one host's steps.
struct Shape {
  const char* name;
  PollWait poll;
  bool read_blocks_once;
  bool first_show_writes;  // the first show writes something (the screen had changed)
  bool blocks;             // false: the input ends instead of blocking (a script)
};

const Shape terminal_drawn = {"TerminalDrawn", PollWait::once_unless_written, false, true, true};
const Shape terminal_unchanged = {"TerminalUnchanged", PollWait::once_unless_written, false, false, true};
const Shape window_shape = {"Window", PollWait::until_answered, false, true, true};
const Shape page_shape = {"Page", PollWait::once_unless_written, true, false, true};
const Shape script_shape = {"Script", PollWait::once_unless_written, false, false, false};

// Steps that write down each call: S show, T take the input, B block.
class TracedSteps : public WaitSteps {
 public:
  TracedSteps(const Shape& shape, Comes comes) : shape_(shape), comes_(comes) {}
  bool stopping() override { return stopped_; }
  bool show(HostWait&) override {
    trace += 'S';
    return shape_.first_show_writes && shows_++ == 0;
  }
  void first_shown() override {
    ++first_shown_calls;
    first_shown_at = trace.size();
  }
  void take_input(HostWait& wait) override {
    trace += 'T';
    ++takes_;
    const bool typed = comes_ == Comes::typed && takes_ == 1;
    const bool later = (comes_ == Comes::pressed || comes_ == Comes::queued) && takes_ == 3;
    if (typed || later) wait.press_key({KeyKind::character, 'k'});
    if (comes_ == Comes::stopped && takes_ == 2) stopped_ = true;
  }
  bool block(HostWait&) override {
    trace += 'B';
    // A loop that blocks on and on is cut short, and its trace shows it.
    return shape_.blocks && comes_ != Comes::ends && ++blocks_ <= 4;
  }
  PollWait poll_wait() const override { return shape_.poll; }
  bool read_blocks_once() const override { return shape_.read_blocks_once; }

  std::string trace;
  // How often the wait said that its first show was done, and how far into the trace.
  int first_shown_calls = 0;
  size_t first_shown_at = 0;

 private:
  const Shape& shape_;
  Comes comes_;
  bool stopped_ = false;
  int shows_ = 0, takes_ = 0, blocks_ = 0;
};

struct Expected {
  const char* trace;
  KeyWaitResult result;
};

constexpr KeyWaitResult delivered = KeyWaitResult::keys_delivered;
constexpr KeyWaitResult closed = KeyWaitResult::reader_closed;
constexpr KeyWaitResult ended = KeyWaitResult::script_ended;

struct WaitCase {
  const Shape* shape;
  Comes comes;
  Expected read, wait, poll;
};

const char* comes_name(Comes comes) {
  switch (comes) {
    case Comes::queued: return "queued";
    case Comes::typed: return "typed";
    case Comes::pressed: return "pressed";
    case Comes::stopped: return "stopped";
    case Comes::ends: return "ends";
  }
  return "";
}

TEST(KeyWait, EachHostsStepsComeInTheirOrderAndTheWaitAnswersAsItsKindAsks) {
  // Every round after the first is block, take, show; the answer is looked at after each take.
  const WaitCase cases[] = {
      // The terminal: a poll that wrote something goes back at once; one that wrote nothing blocks once.
      {&terminal_drawn, Comes::queued, {"ST", delivered}, {"STBTSBTS", delivered}, {"ST", delivered}},
      {&terminal_drawn, Comes::typed, {"ST", delivered}, {"ST", delivered}, {"ST", delivered}},
      {&terminal_drawn, Comes::pressed, {"STBTSBTS", delivered}, {"STBTSBTS", delivered}, {"ST", delivered}},
      {&terminal_drawn, Comes::stopped, {"STBT", closed}, {"STBT", closed}, {"ST", delivered}},
      {&terminal_drawn, Comes::ends, {"STB", ended}, {"STB", ended}, {"ST", delivered}},
      {&terminal_unchanged, Comes::queued, {"ST", delivered}, {"STBTSBTS", delivered}, {"ST", delivered}},
      {&terminal_unchanged, Comes::typed, {"ST", delivered}, {"ST", delivered}, {"ST", delivered}},
      {&terminal_unchanged, Comes::pressed, {"STBTSBTS", delivered}, {"STBTSBTS", delivered}, {"STBTS", delivered}},
      {&terminal_unchanged, Comes::stopped, {"STBT", closed}, {"STBT", closed}, {"STBT", closed}},
      {&terminal_unchanged, Comes::ends, {"STB", ended}, {"STB", ended}, {"STB", ended}},
      // The window: a poll with no key waits like a read.
      {&window_shape, Comes::queued, {"ST", delivered}, {"STBTSBTS", delivered}, {"ST", delivered}},
      {&window_shape, Comes::typed, {"ST", delivered}, {"ST", delivered}, {"ST", delivered}},
      {&window_shape, Comes::pressed, {"STBTSBTS", delivered}, {"STBTSBTS", delivered}, {"STBTSBTS", delivered}},
      {&window_shape, Comes::stopped, {"STBT", closed}, {"STBT", closed}, {"STBT", closed}},
      {&window_shape, Comes::ends, {"STB", ended}, {"STB", ended}, {"STB", ended}},
      // The page: a read sleeps once even when a key was there, a poll at most once.
      {&page_shape, Comes::queued, {"STBTS", delivered}, {"STBTSBTS", delivered}, {"ST", delivered}},
      {&page_shape, Comes::typed, {"STBTS", delivered}, {"STBTS", delivered}, {"ST", delivered}},
      {&page_shape, Comes::pressed, {"STBTSBTS", delivered}, {"STBTSBTS", delivered}, {"STBTS", delivered}},
      {&page_shape, Comes::stopped, {"STBT", closed}, {"STBT", closed}, {"STBT", closed}},
      {&page_shape, Comes::ends, {"STB", ended}, {"STB", ended}, {"STB", ended}},
      // A script: what it has it gives with its first input; after that it has ended.
      {&script_shape, Comes::queued, {"ST", delivered}, {"STB", ended}, {"ST", delivered}},
      {&script_shape, Comes::typed, {"ST", delivered}, {"ST", delivered}, {"ST", delivered}},
      {&script_shape, Comes::pressed, {"STB", ended}, {"STB", ended}, {"STB", ended}},
      {&script_shape, Comes::stopped, {"STB", ended}, {"STB", ended}, {"STB", ended}},
      {&script_shape, Comes::ends, {"STB", ended}, {"STB", ended}, {"STB", ended}},
  };
  for (const WaitCase& c : cases) {
    const std::pair<KeyWait, const Expected*> kinds[] = {
        {KeyWait::read, &c.read}, {KeyWait::wait, &c.wait}, {KeyWait::poll, &c.poll}};
    for (const auto& [kind, expected] : kinds) {
      SCOPED_TRACE(std::string(c.shape->name) + ", " + comes_name(c.comes) + ", " +
                   (kind == KeyWait::read ? "read" : kind == KeyWait::wait ? "wait" : "poll"));
      DisplayState d = graphics_display();
      if (c.comes == Comes::queued) press_key(d, {KeyKind::character, 'q'});
      TracedSteps steps(*c.shape, c.comes);
      HostWait wait(d, kind);
      EXPECT_EQ(run_key_wait(wait, steps), expected->result);
      EXPECT_EQ(steps.trace, expected->trace);
      EXPECT_EQ(steps.first_shown_calls, 1);
      EXPECT_EQ(steps.first_shown_at, 1u) << "once the first show is done, before any input";
    }
  }
}

TEST(KeyWait, AReaderGoneBeforeTheWaitShowsNothing) {
  struct GoneSteps : TracedSteps {
    using TracedSteps::TracedSteps;
    bool stopping() override { return true; }
  };
  for (KeyWait kind : {KeyWait::read, KeyWait::wait, KeyWait::poll}) {
    DisplayState d = graphics_display();
    GoneSteps steps(window_shape, Comes::typed);
    HostWait wait(d, kind);
    EXPECT_EQ(run_key_wait(wait, steps), KeyWaitResult::reader_closed);
    EXPECT_EQ(steps.trace, "");
    EXPECT_EQ(steps.first_shown_calls, 0);
  }
}

// The headless host's steps through the loop: the pictures are its show, a step of the script its input, and the
// end of the script ends a wait that the script cannot answer.
TEST(KeyWait, TheHeadlessHostPressesOneStepAtAWaitAndEndsWithTheScript) {
  struct ScriptCase {
    const char* name;
    KeyWait kind;
    std::vector<ScriptStep> steps;
    bool queued;  // a key in the queue before the wait
    KeyWaitResult result;
    size_t queued_after;
  };
  const ScriptStep a = {ScriptStep::keys, {{KeyKind::character, 'a'}}, "", false};
  ScriptStep ahead = a;
  ahead.continues = true;
  const ScriptStep b = {ScriptStep::keys, {{KeyKind::character, 'b'}}, "", false};
  const ScriptCase cases[] = {
      {"ReadOneStep", KeyWait::read, {a, b}, false, delivered, 1},
      {"WaitOneStep", KeyWait::wait, {a, b}, false, delivered, 1},
      {"PollOneStep", KeyWait::poll, {a, b}, false, delivered, 1},
      {"AGroupInParts", KeyWait::read, {ahead, b, a}, false, delivered, 2},
      {"ReadEnded", KeyWait::read, {}, false, ended, 0},
      {"WaitEnded", KeyWait::wait, {}, false, ended, 0},
      {"PollEnded", KeyWait::poll, {}, false, ended, 0},
      {"ReadQueued", KeyWait::read, {a}, true, delivered, 1},
      {"WaitQueuedTakesAStep", KeyWait::wait, {a}, true, delivered, 2},
      {"WaitQueuedEnded", KeyWait::wait, {}, true, ended, 1},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessHost host(c.steps, "");
    DisplayState d = graphics_display();
    if (c.queued) press_key(d, {KeyKind::character, 'q'});
    HostWait wait(d, c.kind);
    EXPECT_EQ(host.await_keys(wait), c.result);
    EXPECT_EQ(d.key_queue.size(), c.queued_after);
  }
}

}  // namespace
