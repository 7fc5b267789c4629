/*
 * Sends an ending to the standard streams and settles the status. An ending without the exit page
 * returns before the display is used.
 */
#include <cstdio>

#include "host/common/run_ending.h"
#include "host/common/standard_output.h"
#include "host/common/terminal_printer.h"

int write_program_ending(const ProgramEnding& ending, const DisplayState& display, const EndingRules& rules) {
  if (ending.text != nullptr) std::fprintf(stderr, "%s\n", ending_line(ending).c_str());
  if (!ending.exit_page) return ending.status;
  std::string error;
  if (print_text_screen_checked(display, error)) return ending.status;
  std::fprintf(stderr, "%s: cannot print the exit page to standard output: %s\n", rules.program, error.c_str());
  return output_lost_status;
}
