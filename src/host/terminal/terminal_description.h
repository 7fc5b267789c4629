// What ncurses' description of a terminal says it can do, asked before the terminal is taken over.
#pragma once

#include <string>

// Whether the terminal that `term` names can move its cursor to any cell; true too when ncurses does not know
// the terminal (taking it over then says so). Writes nothing to the terminal.
bool terminal_addresses_cursor(const char* term);

// Whether ncurses has a description of the terminal that `term` names. Writes nothing to the terminal.
bool terminal_described(const char* term);

// The description that stands in for a terminal of the xterm family whose own is not installed (xterm-kitty
// where only ncurses' base descriptions are): xterm-256color, which every such terminal understands.
constexpr const char* xterm_stand_in = "xterm-256color";

// The description to take the terminal `term` over with: its own where ncurses has it, else for a name of the
// xterm family ("xterm-...") the stand-in, when ncurses has that; "" when there is none.
std::string terminal_description_for(const std::string& term);
