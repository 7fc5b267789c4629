// Prints the text screen to a terminal or a file, so that the exit page stays
// on the screen after the program has ended.
#pragma once

#include <cstdio>
#include <string>

#include "display/display_types.h"

// The 80 x 25 text screen as 25 lines of 80 characters in UTF-8, with ANSI colours when `colours` is true.
std::string text_screen_lines(const DisplayState& d, bool colours);

// Prints the text screen to `out`, with colours when it is a terminal.
void print_text_screen(const DisplayState& d, FILE* out);

// Prints the text screen to standard output, checked: false, with the reason in `error`, when it did not all
// arrive (a closed pipe ends the process quietly).
bool print_text_screen_checked(const DisplayState& d, std::string& error);
