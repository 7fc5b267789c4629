// Kept apart: the terminal description header defines a macro for every capability name (lines, columns, tab…).
#include "host/terminal/terminal_description.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

// Looks terminals up in ncurses' database; passing `status` makes setupterm return a failure
// instead of ending the program, and each successful lookup is freed.
bool terminal_addresses_cursor(const char* term) {
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) return true;
  const char* move = tigetstr("cup");
  bool addresses = move != nullptr && move != reinterpret_cast<const char*>(-1);
  // Freed only after the test, since `move` may point into this description.
  del_curterm(cur_term);
  return addresses;
}

bool terminal_described(const char* term) {
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

std::string terminal_description_for(const std::string& term) {
  if (terminal_described(term.c_str())) return term;
  if (term.rfind("xterm-", 0) == 0 && terminal_described(xterm_stand_in)) return xterm_stand_in;
  return "";
}
