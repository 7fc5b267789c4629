// Inputs the fuzzers found faults with, each kept as the smallest script that showed it. The sanitizer build of
// the suite is where the undefined behaviour would show.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/console/draw_console.h"

TEST(DrawConsoleNumbers, NumbersBeyondTheIntRangeAreRejectedByTheOperation) {
  struct Case {
    const char* script;
    const char* error;  // the console's report for line 1
  } cases[] = {
      {"set_viewport 0 5.6e49 639 424", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"set_viewport -1e300 0 639 424", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"move_text_cursor 1e12 1", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"set_text_colour 4e9", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
      {"plot_point 1,1 colour=-9e18", "torval-quine-draw: script:1: error 5 Illegal function call\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::ostringstream out, err;
    EXPECT_EQ(run_draw_console(std::string(c.script) + "\n", "script", "", out, err), 0);
    EXPECT_EQ(err.str(), c.error);
  }
}
