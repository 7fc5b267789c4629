// Key scripts, as the headless runner reads them, turned into the groups of keys that a scripted host presses.
#pragma once

#include <string>
#include <vector>

#include "display/display.h"

// The steps of a key script as groups, each typed at one wait; pictures are passed over. Fails the test on a bad
// script.
std::vector<std::vector<KeyEvent>> script_groups(const std::string& script);

// The golden walk's keys (tests/golden/walk.keys) as groups.
std::vector<std::vector<KeyEvent>> golden_walk_groups();

// The keys of a key script, each its own group.
std::vector<std::vector<KeyEvent>> script_keys_one_by_one(const std::string& script);

// The tokens of the keys a key script (a save, say) holds, in order, each followed by a space; "unreadable save: "
// and the reason when it does not parse.
std::string key_tokens(const std::string& script);
