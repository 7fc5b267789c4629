// Running code under a key script, as the headless runner does.
#pragma once

#include <functional>
#include <string>

#include "display/display.h"

// Attaches a headless host with the key script to the display, runs `body`, and returns true when the body ended
// by itself, false when the script ran out while it waited for a key. Fails the test on a bad script.
bool run_with_keys(DisplayState& d, const std::string& script, const std::function<void()>& body);
