// Runs kept as key scripts: random walks through every section, typed ahead and with the lock keys, kept as they
// go; the kept script replays to the same screens, a part of it resumes to the screen where that part left off,
// and a resumed run goes on keeping the same keys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/common/key_script.h"
#include "host/common/run_save.h"
#include "host/common/saved_run.h"
#include "host/common/screen_colours.h"
#include "host/headless/headless_host.h"
#include "shell/magazine.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace {

std::vector<uint8_t> screen_of(const DisplayState& d) {
  int width = 0, height = 0;
  std::vector<uint8_t> colours = screen_colour_numbers(d, width, height);
  // The text screen is lower: the rows below it are a colour no screen has.
  colours.resize(static_cast<size_t>(screen_width) * screen_height, 255);
  return colours;
}

// A reader's walk: each group comes at one wait; groups of more than one key were typed ahead.
std::vector<std::vector<KeyEvent>> random_walk(std::mt19937& random, int groups) {
  const char* const tokens[] = {"a", "b", "c", "+", "-", "?", "/", "q", "Q", "0", "5", "7", "e", "t", "s", "]", "}",
                                "{Space}", "{Up}", "{Down}", "{Left}", "{Right}", "{Enter}", "{Backspace}", "{KP4}",
                                "{KP8}", "{NumLock}", "{CapsLock}", "{Shift}", "{F1}", "{#130}", "{Home}"};
  std::vector<std::vector<KeyEvent>> walk = {{{KeyKind::character, 'x'}}, {{KeyKind::character, 'x'}}};
  std::uniform_int_distribution<size_t> token(0, std::size(tokens) - 1);
  std::uniform_int_distribution<int> size(1, 8);
  for (int g = 0; g < groups; ++g) {
    int n = size(random);
    n = n > 4 ? 1 : n;  // mostly one key a wait
    std::vector<KeyEvent> group;
    for (int k = 0; k < n; ++k) {
      KeyEvent key;
      std::string name = tokens[token(random)];
      if (name[0] == '{') {
        EXPECT_TRUE(named_key(name.substr(1, name.size() - 2), key)) << name;
      } else {
        key = {KeyKind::character, name[0]};
      }
      group.push_back(key);
    }
    walk.push_back(group);
  }
  return walk;
}

// The shown host of a live run: delivers the walk's groups in turn, at a read or a wait and at some polls whatever
// is still queued (as the window and the terminal deliver what has arrived), and keeps the screen the reader saw
// at each wait whose keys were kept.
class ReaderHost : public ScriptedHost {
 public:
  ReaderHost(std::vector<std::vector<KeyEvent>> groups, unsigned seed)
      : ScriptedHost([this](HostWait& wait) { return next(wait.kind()); }),
        groups_(std::move(groups)), random_(seed) {}
  void keys_accepted(const DisplayState& d, const std::vector<KeyEvent>&) override { screens.push_back(screen_of(d)); }
  std::vector<std::vector<uint8_t>> screens;

 private:
  WaitReply next(KeyWait wait) {
    if (wait == KeyWait::poll && random_() % 2 == 0) return {};
    if (next_ >= groups_.size()) return {{}, true};
    return {groups_[next_++], false};
  }
  std::vector<std::vector<KeyEvent>> groups_;
  size_t next_ = 0;
  std::mt19937 random_;
};

struct KeptRunResult {
  std::string kept;                            // the key script kept
  std::vector<std::vector<uint8_t>> screens;   // the screen at each kept wait
  std::vector<uint8_t> last_screen;
};

KeptRunResult run_kept(std::vector<std::vector<KeyEvent>> groups, unsigned seed, HostLocks locks,
                       const std::string& saved = "") {
  ReaderHost reader(std::move(groups), seed);
  std::unique_ptr<KeyScriptReader> replay;
  if (!saved.empty()) {
    replay = std::make_unique<KeyScriptReader>();
    replay->add_text(saved);
  }
  KeptRunResult result;
  SavedRunHost host(reader, std::move(replay), [&](const std::string& lines) { result.kept += lines; });
  MagazineRun run = run_magazine(host, saved.empty() ? locks : HostLocks{});
  result.screens = reader.screens;
  result.last_screen = screen_of(*run.display);
  return result;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

std::string first_lines(const std::vector<std::string>& lines, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += lines[i] + "\n";
  return text;
}

TEST(KeptRuns, ReplayGivesTheSameScreensAndResumingGoesOnKeepingTheSameKeys) {
  struct Case {
    const char* name;
    unsigned seed;
    HostLocks locks;
  };
  const Case cases[] = {
      {"locks off", 1, {false, false}},  {"Num Lock on", 2, {true, false}}, {"Caps Lock on", 3, {false, true}},
      {"both locks on", 4, {true, true}}, {"a long walk", 5, {false, false}}, {"another long walk", 6, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.seed);
    std::vector<std::vector<KeyEvent>> walk = random_walk(random, c.seed >= 5 ? 600 : 200);
    KeptRunResult live = run_kept(walk, c.seed, c.locks);
    std::vector<std::string> lines = lines_of(live.kept);
    ASSERT_EQ(lines.size(), live.screens.size()) << "one line for each wait whose keys were kept";
    ASSERT_GT(lines.size(), walk.size() / 2);

    // The headless runner plays the kept script to the same last screen, from both locks off.
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parse_key_script(live.kept, steps, error)) << error;
    HeadlessHost headless(steps, "");
    MagazineRun replayed = run_magazine(headless, {});
    EXPECT_EQ(replayed.ending, RunEnding::keys_exhausted);
    EXPECT_EQ(first_difference(live.last_screen, screen_of(*replayed.display)), "");

    // A part of the run resumes to the screen the reader saw at the next wait, shown first, and the rest of the
    // walk played on from there keeps the rest of the same keys.
    std::uniform_int_distribution<size_t> part(1, lines.size() - 1);
    for (size_t k : {size_t{1}, part(random), part(random), lines.size() - 1}) {
      SCOPED_TRACE("resumed after " + std::to_string(k) + " of " + std::to_string(lines.size()) + " waits");
      ReaderHost ender({}, 0);
      std::vector<uint8_t> first_frame;
      ScriptedHost first_wait([&](HostWait& wait) {
        first_frame = screen_of(wait.display());
        return WaitReply{{}, true};
      });
      std::unique_ptr<KeyScriptReader> replay = std::make_unique<KeyScriptReader>();
      replay->add_text(first_lines(lines, k));
      int shown_waits = 0;
      ScriptedHost counting([&](HostWait& wait) {
        if (shown_waits++ == 0) first_frame = screen_of(wait.display());
        return WaitReply{{}, true};
      });
      SavedRunHost resumed(counting, std::move(replay), {});
      run_magazine(resumed, {});
      EXPECT_EQ(shown_waits, 1) << "the shown host is asked only once the replay is done";
      EXPECT_EQ(first_difference(live.screens[k], first_frame), "");
    }
  }
}

TEST(KeptRuns, TheKeysThatEndTheRunAreNotKept) {
  // Esc on the index page ends the run: the kept run stops before the wait that brought it.
  ScriptedHost reader(in_turn(script_groups("x x {ahead}a{Right}{end} {ahead}?{Esc}{end}")));
  std::string kept;
  SavedRunHost host(reader, nullptr, [&](const std::string& lines) { kept += lines; });
  MagazineRun run = run_magazine(host, {});
  EXPECT_EQ(run.ending, RunEnding::exit_page);
  EXPECT_EQ(kept, "x\nx\n{ahead}a{Right}{end}\n");
}

// A wait's keys are kept once the screen that they lead to has been shown, never before it: a kill while that
// screen is drawn leaves the run on the screen before it, one while the reader looks at it leaves the run there.
// A host that says nothing of its screen has its keys kept when its wait ends.
TEST(KeptRuns, AWaitsKeysAreKeptOnceTheScreenTheyLeadToIsShown) {
  struct Row {
    const char* name;
    bool host_says;  // the shown host says when it has shown the screen
  } rows[] = {{"a host that says when it has shown the screen", true}, {"a host that says nothing of it", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string kept;
    auto kept_lines = [&] { return static_cast<size_t>(std::count(kept.begin(), kept.end(), '\n')); };
    SavedRunHost* saved = nullptr;
    size_t waits = 0;
    ScriptedHost reader(in_turn_showing(script_groups("x x a {Right} {ahead}bc{end} {Down} 7"),
                                        [&](HostWait& wait, size_t pressed) {
                                          ++waits;
                                          // The groups pressed so far led to this screen: all but the last kept.
                                          EXPECT_EQ(kept_lines(), pressed == 0 ? 0 : pressed - 1) << pressed;
                                          if (!row.host_says) return;
                                          wait.screen_shown();
                                          saved->screen_shown();
                                          EXPECT_EQ(kept_lines(), pressed) << pressed;
                                        }));
    SavedRunHost host(reader, nullptr, [&](const std::string& lines) { kept += lines; });
    saved = &host;
    run_magazine(host, {});
    EXPECT_GE(waits, 8u);
    // The run ended from outside (as a spent script ends it) once the last group's screen was shown: all is kept.
    EXPECT_EQ(kept, "x\nx\na\n{Right}\n{ahead}bc{end}\n{Down}\n7\n");
  }
}

TEST(KeyScriptLines, EveryPressReadsBackAsItself) {
  std::vector<KeyEvent> presses;
  for (int code = 1; code <= 255; ++code) presses.push_back({KeyKind::character, code});
  for (int code : {scan::up, scan::down, scan::left, scan::right, scan::home, scan::end, scan::page_up,
                   scan::page_down, scan::insert, scan::del})
    presses.push_back({KeyKind::extended, code});
  for (int n = 0; n < 10; ++n) presses.push_back({KeyKind::extended, scan::f1 + n});
  for (int n = 0; n <= 10; ++n) presses.push_back({KeyKind::keypad, n});
  presses.push_back({KeyKind::modifier, 0});
  presses.push_back({KeyKind::num_lock, 0});
  presses.push_back({KeyKind::caps_lock, 0});
  for (const KeyEvent& key : presses) {
    SCOPED_TRACE(std::to_string(static_cast<int>(key.kind)) + ":" + std::to_string(key.code));
    std::string line = key_script_lines({key});
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parse_key_script(line, steps, error)) << line << ": " << error;
    ASSERT_EQ(steps.size(), 1u) << line;
    ASSERT_EQ(steps[0].presses.size(), 1u) << line;
    EXPECT_EQ(steps[0].presses[0].kind, key.kind) << line;
    EXPECT_EQ(steps[0].presses[0].code, key.code) << line;
  }
  // All of them at one wait: one group, on lines within the limit.
  std::vector<KeyEvent> many;
  for (int i = 0; i < 20; ++i) many.insert(many.end(), presses.begin(), presses.end());
  std::string lines = key_script_lines(many);
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(parse_key_script(lines, steps, error)) << error;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].presses.size(), many.size());
  EXPECT_GT(lines_of(lines).size(), 1u);
}

}  // namespace

// The save's path in the notices: the home folder's part as "~", only where the path lies inside it.
TEST(RunNotices, TheSavesPathShowsTheHomeFolderAsTilde) {
  struct Case {
    const char* home;  // null: HOME unset
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"/home/r", "/home/r/.local/state/torval-quine/run.keys", "~/.local/state/torval-quine/run.keys"},
      {"/home/r/", "/home/r/run.keys", "~/run.keys"},
      {"/home/r", "/home/rx/run.keys", "/home/rx/run.keys"},
      {"/home/r", "/home/r", "/home/r"},
      {"/", "/run.keys", "/run.keys"},
      {"relative", "relative/run.keys", "relative/run.keys"},
      {nullptr, "/home/r/run.keys", "/home/r/run.keys"},
      {"/home/r", "/home/r/\x1b[2J", "~/\\x1b[2J"},
  };
  const char* was = std::getenv("HOME");
  const std::string home_before = was != nullptr ? was : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.home != nullptr) ::setenv("HOME", c.home, 1);
    else ::unsetenv("HOME");
    EXPECT_EQ(path_for_reader(c.path), c.shown);
  }
  if (was != nullptr) ::setenv("HOME", home_before.c_str(), 1);
  else ::unsetenv("HOME");
}
