// How a run's ending becomes its program's exit status and last output, the same for every program that runs the
// magazine: the rules say what differs between them.
#pragma once

#include <string>

#include "display/display_host.h"

// What a program says of the ways its run can end.
struct EndingRules {
  const char* program = "torval-quine";       // names the program in its lines on standard error
  bool names_program_on_error = true;         // the headless runner and the page give an error's message alone
  int keys_exhausted_status = 1;              // the headless runner's 3; the others always have keys to give
  const char* keys_exhausted_line = nullptr;  // what is said then, after the program's name, or nothing
};

// What a run's ending comes to for its program: static texts only, so that the page, which prints nothing, builds
// no line.
struct ProgramEnding {
  int status = 0;                // the exit status, unless the exit page then cannot be printed
  const char* named = nullptr;   // the program's name, which leads the line; nullptr: the text stands alone
  const char* text = nullptr;    // the line for standard error (or the page); nullptr: none
  bool exit_page = false;        // the run reached its exit page, which is the program's output
};

// The ending of a run that ended as `ending` (with `error_code` for a fatal error), by the program's rules.
ProgramEnding program_ending(RunEnding ending, int error_code, const EndingRules& rules);

// The ending's line as it is printed, without its newline: "" when it has none.
std::string ending_line(const ProgramEnding& ending);

// Writes the ending out: its message on standard error, then the exit page on standard output when the run reached
// it. A print that does not all arrive is named, and the status is then output_lost_status. Returns the status.
int write_program_ending(const ProgramEnding& ending, const DisplayState& display, const EndingRules& rules);
