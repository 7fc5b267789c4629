// The headless runner's key scripts: keys typed one at a time, groups typed
// ahead, and the moments to take pictures.
#pragma once

#include <string>
#include <vector>

#include "display/display_state.h"

struct ScriptStep {
  enum Kind { keys, shot } kind = keys;
  std::vector<KeyEvent> presses;  // one key, or a group typed ahead
  std::string shot_name;
};

// Reads a key script. Returns false with a message naming the bad token in `error`.
bool parse_key_script(const std::string& script, std::vector<ScriptStep>& steps, std::string& error);

// The key event of a named token such as "Esc", "F5" or "KP7" (the text between the braces); false if unknown.
bool named_key(const std::string& name, KeyEvent& key);
