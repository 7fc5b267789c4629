/*
 * Maps a run's ending to a status and texts, then joins them into a line. The result only points
 * at the strings in the rules, so those must outlive it.
 */
#include "host/common/run_ending.h"

#include "display/display.h"

ProgramEnding program_ending(RunEnding ending, int error_code, const EndingRules& rules) {
  switch (ending) {
    case RunEnding::fatal_error:
      return {1, rules.names_program_on_error ? rules.program : nullptr, error_message(error_code), false};
    case RunEnding::keys_exhausted:
      return {rules.keys_exhausted_status, rules.program, rules.keys_exhausted_line, false};
    case RunEnding::exit_page:
    case RunEnding::host_closed:  // the exit page was drawn after the reader closed the window
      break;
  }
  return {0, nullptr, nullptr, true};
}

std::string ending_line(const ProgramEnding& ending) {
  // Tested before the name, since exhausted keys without a line still carry a name.
  if (ending.text == nullptr) return "";
  if (ending.named == nullptr) return ending.text;
  return std::string(ending.named) + ": " + ending.text;
}
