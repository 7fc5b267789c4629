// The headless runner's key scripts.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/display.h"
#include "display/display_host.h"
#include "display/display_state.h"
#include "host/common/key_script.h"
#include "host/headless/headless_host.h"

namespace {

std::string describe(const std::vector<ScriptStep>& steps) {
  std::string out;
  for (const ScriptStep& s : steps) {
    if (!out.empty()) out += " ";
    if (s.kind == ScriptStep::shot) {
      out += "shot:" + s.shot_name;
      continue;
    }
    if (s.presses.size() > 1) out += "[";
    for (size_t i = 0; i < s.presses.size(); ++i) {
      const KeyEvent& k = s.presses[i];
      static const char* kinds[] = {"c", "x", "kp", "mod", "num", "caps"};
      out += (i ? "," : "") + std::string(kinds[static_cast<int>(k.kind)]) + std::to_string(k.code);
    }
    if (s.presses.size() > 1) out += "]";
  }
  return out;
}

}  // namespace

TEST(KeyScript, TokensBecomeKeyPresses) {
  struct Case {
    const char* script;
    const char* presses;
  } cases[] = {
      {"a A ]", "c97 c65 c93"},
      {"ab\n\t7", "c97 c98 c55"},
      {"{Esc}{Enter}{Space}{Tab}{Backspace}{LBrace}", "c27 c13 c32 c9 c8 c123"},
      {"{Up}{Down}{Left}{Right}", "x72 x80 x75 x77"},
      {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}", "x71 x79 x73 x81 x82 x83"},
      {"{F1} {F10}", "x59 x68"},
      {"{KP0} {KP9} {KP.}", "kp0 kp9 kp10"},
      {"{Shift} {NumLock} {CapsLock}", "mod0 num0 caps0"},
      {"{ahead}ab{Up}{end} c", "[c97,c98,x72] c99"},
      {"x {shot title} y", "c120 shot:title c121"},
      {"}", "c125"},
      {"{ahead}a\nb{end} c", "[c97,c98] c99"},
      {"{ahead}{end}x", "c120"},
      {"{ahead}a\n{end} c", "c97 c99"},
      {"{ahead}a\nb\n{end}\n{shot s} c", "[c97,c98] shot:s c99"},
      {"{kept run}\nx {Esc}", "c120 c27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parse_key_script(c.script, steps, error)) << error;
    EXPECT_EQ(describe(steps), c.presses);
  }
}

TEST(KeyScript, BadTokensAreNamed) {
  struct Case {
    const char* script;
    const char* named;
  } cases[] = {
      {"a {Escape} b", "{Escape}"},
      {"{F11}", "{F11}"},
      {"{F0}", "{F0}"},
      {"{KP10}", "{KP10}"},
      {"{Up", "no closing brace"},
      {"x\n{ahead} a", "line 2: {ahead} without {end}: the script ends inside its group"},
      {"{end}", "line 1: {end} without {ahead}"},
      {"{ahead}a{end}\nb {end}", "line 2: {end} without {ahead}"},
      {"{ahead}a\nb {ahead}c{end}", "line 2: {ahead} inside a group: the {ahead} of line 1 has no {end} before it"},
      {"x\n{kept run}\n", "line 2: {kept run} stands only on a line of its own, the first of a file or text"},
      {"{shot ../x}", "{shot ../x}"},
      {"{shot }", "{shot }"},
      {"\xc3\xa9", "byte 195"},
      {"a\nb\n {Bogus}", "line 3: unknown key token: {Bogus}"},
      {"{ahead} a {shot x} {end}", "{shot x} inside {ahead}"},
      {"{\x1b[2J}", "{\\x1b[2J}"},
      {"{shot final}", "{shot final}: final and end are the runner's own pictures"},
      {"x {shot End}", "{shot End}: final and end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(parse_key_script(c.script, steps, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

// A script read a step at a time: a long group typed ahead comes in parts, so that no step holds more than a few
// thousand keys; a part says that it goes on only when another key of its group follows, and the parts join again
// into the whole group. Groups of exactly one or two parts' keys, and groups over lines, end where {end} stands.
TEST(KeyScript, ALongGroupComesInPartsThatJoinIntoOneStep) {
  struct Case {
    const char* name;
    size_t keys;
    const char* between;  // what stands between two keys of the group
  } cases[] = {
      {"one key fewer than a part", 4095, ""}, {"a part exactly", 4096, ""},    {"one key more", 4097, ""},
      {"two parts exactly", 8192, ""},         {"10,000 keys", 10000, ""},       {"a part over lines", 4096, "\n"},
      {"10,000 keys over lines", 10000, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string group = "{ahead}";
    for (size_t i = 0; i < c.keys; ++i) group += std::string(i ? c.between : "") + "q";
    group += std::string(c.between) + "{end} {shot after} z";
    KeyScriptReader reader;
    reader.add_text(group);
    ScriptStep step;
    std::string error;
    size_t keys = 0, parts = 0, largest = 0;
    while (reader.next(step, error) && step.kind == ScriptStep::keys && step.presses.front().code == 'q') {
      keys += step.presses.size();
      largest = std::max(largest, step.presses.size());
      ++parts;
      EXPECT_EQ(step.continues, keys < c.keys) << "after " << keys << " keys";
      EXPECT_EQ(std::count_if(step.presses.begin(), step.presses.end(), [](const KeyEvent& k) { return k.code != 'q'; }),
                0);
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(parts, (c.keys + 4095) / 4096);
    EXPECT_LE(largest, 4096u);
    EXPECT_EQ(step.kind, ScriptStep::shot);
    EXPECT_EQ(step.shot_name, "after");

    std::vector<ScriptStep> steps;
    EXPECT_TRUE(parse_key_script(group, steps, error)) << error;
    EXPECT_EQ(steps.size(), 3u);
    if (steps.size() != 3) continue;
    EXPECT_EQ(steps[0].presses.size(), c.keys);
    EXPECT_FALSE(steps[0].continues);
    EXPECT_EQ(describe({steps[1], steps[2]}), "shot:after c122");
  }
}

// Without a picture folder a {shot} is an error, named with its line; a script without one is read as before.
TEST(KeyScript, APictureWithNoFolderIsAnError) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"x\ny {shot s}", "line 2: {shot s} takes a picture, but no picture folder was given (--shots DIR)"},
      {"{ahead}x{end} y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    KeyScriptReader reader;
    reader.add_text(c.script);
    reader.allow_pictures(false);
    std::string error;
    EXPECT_EQ(reader.check(error), *c.error == '\0');
    EXPECT_EQ(error, c.error);
  }
}

// The headless host types every part of a long group in the one answer to the program's request.
TEST(KeyScript, TheHostTypesEveryPartOfALongGroupAtOnce) {
  auto reader = std::make_unique<KeyScriptReader>();
  reader->add_text("{ahead}" + std::string(9000, 'q') + "{NumLock}{end} z");
  HeadlessHost host(std::move(reader), "");
  DisplayState d;
  d.host = &host;
  HostWait wait(d, KeyWait::read);
  host.await_keys(wait);
  EXPECT_EQ(d.key_queue.size(), static_cast<size_t>(key_queue_capacity));
  EXPECT_EQ(d.shift_state & num_lock_bit, num_lock_bit);  // the group's last key, in its last part
  EXPECT_FALSE(host.script_finished());
}
