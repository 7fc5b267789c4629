/*
 * Parses key scripts and reshapes their steps for the tests: the golden walk and the one-by-one
 * split both go through script_groups, while key_tokens parses for itself so that a bad script
 * comes back as text.
 */
#include "support/key_script_groups.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/common/key_script.h"

std::vector<std::vector<KeyEvent>> script_groups(const std::string& script) {
  std::vector<ScriptStep> steps;
  std::string error;
  // EXPECT, because gtest's ASSERT cannot leave a function that returns a value; after a failure
  // the loop still runs over whatever `steps` holds.
  EXPECT_TRUE(parse_key_script(script, steps, error)) << error;
  std::vector<std::vector<KeyEvent>> groups;
  for (const ScriptStep& step : steps)
    if (step.kind == ScriptStep::keys) groups.push_back(step.presses);
  return groups;
}

std::vector<std::vector<KeyEvent>> script_keys_one_by_one(const std::string& script) {
  std::vector<std::vector<KeyEvent>> keys;
  // A group of three keys becomes three groups of one, so a host pressing one group per wait stops
  // before each.
  for (const std::vector<KeyEvent>& group : script_groups(script))
    for (const KeyEvent& key : group) keys.push_back({key});
  return keys;
}

std::vector<std::vector<KeyEvent>> golden_walk_groups() {
  std::ifstream in(std::string(TQ_SOURCE_DIR) + "/tests/golden/walk.keys");
  EXPECT_TRUE(in.is_open()) << "tests/golden/walk.keys could not be read";
  std::stringstream script;
  script << in.rdbuf();
  return script_groups(script.str());
}

std::string key_tokens(const std::string& script) {
  std::vector<ScriptStep> steps;
  std::string error;
  if (!parse_key_script(script, steps, error)) return "unreadable save: " + error;
  std::string tokens;
  for (const ScriptStep& step : steps)
    for (const KeyEvent& key : step.presses) tokens += key_token(key) + " ";
  return tokens;
}
