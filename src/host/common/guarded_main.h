// A program's main, guarded: whatever escapes it (memory running out included) ends the program with one line
// saying what went wrong and status 1, never with the runtime's abort.
#pragma once

#include <functional>

// Runs `body` and returns its status; a failure that escapes it is reported as "PROGRAM: what went wrong" on
// standard error, and the status is then 1.
int guarded_main(const char* program, const std::function<int()>& body);
