// The shell's state and the program's run: title page, masthead, index
// page, the navigation loop between the sections, and the exit page.
#pragma once

#include <cstdint>
#include <string>

#include "display/display.h"

struct NavigationState {
  int16_t page_number = 0;     // 0 before the first choice, then 1 Editorial, 2 Crossnumber, 3 Crossword
  int16_t section_number = 0;  // its printed copy
  int16_t quit_requested = 0;
};

struct KeyboardLockMemory {
  bool num_lock_switched_off = false;
  bool caps_lock_switched_on = false;
};

// Everything one run of the magazine keeps.
struct Magazine {
  DisplayState& display;
  NavigationState navigation;
  KeyboardLockMemory locks;
  std::string escape_key;
};

// The whole life of the program, from the title page to the exit page.
void run_magazine(Magazine& m);

void switch_keyboard_locks(Magazine& m);
void restore_keyboard_locks(Magazine& m);
void navigation_loop(Magazine& m);

// How a run ended.
enum class RunEnding {
  exit_page,       // the exit page was drawn (also after the host was closed)
  fatal_error,     // an error before the error-skipping policy; error_code tells which
  keys_exhausted,  // the host had no more keys to give while the program waited
};

struct RunOutcome {
  RunEnding ending = RunEnding::exit_page;
  int error_code = 0;
  bool host_closed = false;
};

// The program's entry point against the host already attached to the display.
RunOutcome run_program(DisplayState& d);
