// How each program turns its run's ending into its exit status and its last lines: one table through the one
// function, for the rules of the window and the terminal, the headless runner and the page.
#include <gtest/gtest.h>

#include <string>

#include "display/display_types.h"
#include "host/common/run_ending.h"

namespace {

TEST(RunEnding, EachProgramsStatusAndLineComeFromTheOneTable) {
  // All defaults: the rows below expect the name torval-quine in front of a fatal error's text,
  // and status 1 without a line when the keys run out.
  const EndingRules launcher{};
  // With false a fatal error's text stands without the program's name, yet the line for exhausted
  // keys still carries it. That ending has its own status, 3, which tells it apart from a fatal
  // error's 1.
  const EndingRules headless = {"torval-quine-headless", false, 3,
                                "the key script ran out while the magazine waited for a key"};
  // Only the first two values are given; the rest keep their defaults, so exhausted keys end as
  // for the launcher, with status 1 and no line.
  const EndingRules page = {"torval-quine", false};
  struct EndingCase {
    const char* name;
    const EndingRules* rules;
    RunEnding ending;
    // Only the fatal rows give an error number, and their message is that error's text; the other
    // endings pass 0.
    int error_code;
    int status;
    const char* message;
    bool exit_page;
  };
  // A closed window counts as a normal ending, with status 0 and the exit page, just like leaving
  // through the exit page itself. Both other endings give a status other than 0 and no exit page.
  const EndingCase cases[] = {
      {"LauncherExitPage", &launcher, RunEnding::exit_page, 0, 0, "", true},
      {"LauncherClosed", &launcher, RunEnding::host_closed, 0, 0, "", true},
      {"LauncherFatal", &launcher, RunEnding::fatal_error, overflow, 1, "torval-quine: Overflow", false},
      {"LauncherKeysExhausted", &launcher, RunEnding::keys_exhausted, 0, 1, "", false},
      {"HeadlessExitPage", &headless, RunEnding::exit_page, 0, 0, "", true},
      {"HeadlessFatal", &headless, RunEnding::fatal_error, illegal_function_call, 1, "Illegal function call", false},
      {"HeadlessKeysExhausted", &headless, RunEnding::keys_exhausted, 0, 3,
       "torval-quine-headless: the key script ran out while the magazine waited for a key", false},
      {"PageExitPage", &page, RunEnding::exit_page, 0, 0, "", true},
      {"PageFatal", &page, RunEnding::fatal_error, out_of_memory, 1, "Out of memory", false},
      {"PageKeysExhausted", &page, RunEnding::keys_exhausted, 0, 1, "", false},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramEnding ending = program_ending(c.ending, c.error_code, *c.rules);
    EXPECT_EQ(ending.status, c.status);
    EXPECT_EQ(ending_line(ending), c.message);
    EXPECT_EQ(ending.exit_page, c.exit_page);
  }
}

}  // namespace
