// What ncurses' description of a terminal says it can do, asked before the terminal is taken over.
#pragma once

// Whether the terminal that `term` names can move its cursor to any cell; true too when ncurses does not know
// the terminal (taking it over then says so). Writes nothing to the terminal.
bool terminal_addresses_cursor(const char* term);
