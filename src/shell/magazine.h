// The shell's state and the program's run: title page, masthead, index
// page, the navigation loop between the sections, and the exit page.
#pragma once

#include <cstdint>
#include <string>

#include "display/display.h"
#include "display/display_host.h"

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

// The magazine from the title page to the exit page, on the display the shell was given.
void run_issue(Magazine& m);

void switch_keyboard_locks(Magazine& m);
void restore_keyboard_locks(Magazine& m);
void navigation_loop(Magazine& m);

// A whole run: how it ended, and the display as the run left it.
struct MagazineRun {
  RunEnding ending = RunEnding::exit_page;
  int error_code = 0;  // for fatal_error: the error that ended the run
  DisplayHandle display = make_display();
};

// The program's entry point: runs the magazine on a display of its own, shown by `host`, whose locks start as
// `locks` say.
MagazineRun run_magazine(DisplayHost& host, HostLocks locks);
