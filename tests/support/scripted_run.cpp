#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include "host/headless_host.h"

bool run_with_keys(DisplayState& d, const std::string& script, const std::function<void()>& body) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(parse_key_script(script, steps, error)) << error;
  HeadlessHost host(std::move(steps), "");
  DisplayHost* previous = d.host;
  d.host = &host;
  bool ended = true;
  try {
    body();
  } catch (const RunStopped& stop) {
    if (stop.ending != RunEnding::keys_exhausted) {
      d.host = previous;
      throw;
    }
    ended = false;
  }
  d.host = previous;
  return ended;
}
