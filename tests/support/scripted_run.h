// Running code under a key script, as the headless runner does.
#pragma once

#include <functional>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/display_host.h"

// Attaches a headless host with the key script to the display, runs `body`, and returns true when the body ended
// by itself, false when the script ran out while it waited for a key. Fails the test on a bad script.
bool run_with_keys(DisplayState& d, const std::string& script, const std::function<void()>& body);

// Plays the golden walk (tests/golden/walk.keys) through the whole magazine: at each wait where a key is due,
// `show` is handed the screen and where the walk is, and the screen then counts as shown; `show` sees the exit
// page last. Gives how the run ended, which is the exit page when the walk holds.
RunEnding show_golden_walk(const std::function<void(const DisplayState& d, const std::string& where)>& show);
