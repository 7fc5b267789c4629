#include "support/scripted_run.h"

#include <gtest/gtest.h>

#include "host/headless_host.h"
#include "support/scripted_host.h"

bool run_with_keys(DisplayState& d, const std::string& script, const std::function<void()>& body) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(parse_key_script(script, steps, error)) << error;
  HeadlessHost host(std::move(steps), "");
  return run_scripted(d, host, body);
}
