/*
 * Plays scripted keys into running code: run_with_keys gives a parsed script to a headless host,
 * show_golden_walk answers each wait through a callback.
 */
#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "shell/magazine.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"

bool run_with_keys(DisplayState& d, const std::string& script, const std::function<void()>& body) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(parse_key_script(script, steps, error)) << error;
  HeadlessHost host(std::move(steps), "");
  return run_scripted(d, host, body);
}

RunEnding show_golden_walk(const std::function<void(const DisplayState& d, const std::string& where)>& show) {
  const std::vector<std::vector<KeyEvent>> groups = golden_walk_groups();
  EXPECT_FALSE(groups.empty());
  // `pressed` counts the groups already in, so the first wait reads "after 0 key groups".
  ScriptedHost host(in_turn_showing(groups, [&show](HostWait& wait, size_t pressed) {
    show(wait.display(), "at the wait after " + std::to_string(pressed) + " key groups");
    wait.screen_shown();
  }));
  MagazineRun run = run_magazine(host, {});
  // The callback runs only at waits, so the last screen is taken from the finished run's display.
  show(*run.display, "on the exit page");
  return run.ending;
}
