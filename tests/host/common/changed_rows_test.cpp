// The rows the display layer reports as changed, as a host relies on them: between two screens a host shows,
// every row that differs is among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "host/common/screen_colours.h"
#include "shell/magazine.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"

namespace {

// Plays a host that shows the screen at each wait: it compares what it would show with what it showed last, and
// reports the first row that differs outside the rows the display layer said had changed.
struct ShowingHost {
  std::vector<uint8_t> shown;
  int shown_width = 0, shown_height = 0;
  int screens = 0, screens_with_changes = 0;
  std::string fault;

  // `mark_shown` tells the display layer that the screen has been shown.
  void show(const DisplayState& d, const std::function<void()>& mark_shown, const std::string& where) {
    int width = 0, height = 0;
    std::vector<uint8_t> colours = screen_colour_numbers(d, width, height);
    const RowRange changed = changed_rows(d);
    // A screen of another size is shown whole, whatever the rows say.
    if (width == shown_width && height == shown_height) {
      bool any = false;
      for (int y = 0; y < height && fault.empty(); ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        if (std::equal(colours.begin() + at, colours.begin() + at + width, shown.begin() + at)) continue;
        any = true;
        if (y < changed.top || y > changed.bottom) {
          fault = where + ": row " + std::to_string(y) + " differs from the screen shown before, but the changed rows are " +
                  std::to_string(changed.top) + ".." + std::to_string(changed.bottom);
        }
      }
      if (any) ++screens_with_changes;
      if (!any && d.screen_changed && changed.top > changed.bottom)
        fault = where + ": the screen is said to have changed, with no rows";
    }
    shown = std::move(colours);
    shown_width = width;
    shown_height = height;
    ++screens;
    mark_shown();
    if (fault.empty() && (changed_rows(d).top <= changed_rows(d).bottom || d.screen_changed))
      fault = where + ": the changed rows stay once the screen is shown";
  }
};

TEST(ChangedRows, CoverEveryRowThatDiffersBetweenTheScreensOfTheGoldenWalk) {
  const std::vector<std::vector<KeyEvent>> groups = golden_walk_groups();
  ASSERT_FALSE(groups.empty());
  ShowingHost showing;
  ScriptedHost::AtWait play = in_turn(groups);
  size_t pressed = 0;
  ScriptedHost host([&](HostWait& wait) {
    const bool due = !wait.answered();
    if (due && showing.fault.empty())
      showing.show(wait.display(), [&wait] { wait.screen_shown(); },
                   "at the wait after " + std::to_string(pressed) + " key groups");
    WaitReply reply = play(wait);
    if (due && !reply.end_run) ++pressed;
    return reply;
  });
  MagazineRun run = run_magazine(host, {});
  EXPECT_EQ(run.ending, RunEnding::exit_page);
  // The exit page, drawn after the last wait, is shown as the program ends.
  if (showing.fault.empty()) showing.show(*run.display, [&run] { screen_shown(*run.display); }, "on the exit page");
  EXPECT_EQ(showing.fault, "");
  // The walk shows one screen at each of its waits, and most of them differ from the one before.
  EXPECT_EQ(showing.screens, static_cast<int>(groups.size()) + 1);
  EXPECT_GT(2 * showing.screens_with_changes, showing.screens);
}

}  // namespace
