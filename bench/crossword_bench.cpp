// How long the crossword takes from entering the section to its first key
// wait (board, side panel and first clue drawn), against one full-screen
// fill_box in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "crossword/crossword.h"
#include "display/display.h"
#include "display/display_host.h"
#include "ratio_timing.h"

namespace {

// Ends the section at its first request for a key, as a run whose keys have run out.
class StopAtFirstKey : public DisplayHost {
 public:
  KeyWaitResult await_keys(HostWait&) override { return KeyWaitResult::script_ended; }
};

struct Screen {
  DisplayState d;
  StopAtFirstKey host;
  Screen() {
    set_screen_mode(d, graphics_mode);
    d.skip_errors = true;
    d.host = &host;
  }
};

void enter_crossword(Screen& s) {
  set_viewport(s.d, 0, 56, 639, 424);
  set_text_colour(s.d, 14);
  clear(s.d);
  try {
    run_crossword(s.d);
  } catch (const RunStopped&) {
  }
}

void fill_screen(Screen& s) {
  reset_viewport(s.d);
  fill_whole_screen(s.d);
}

using Operation = void (*)(Screen&);

void run_benchmark(benchmark::State& state, Operation operation) {
  Screen s;
  for (auto _ : state) {
    operation(s);
    benchmark::DoNotOptimize(s.d.pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_crossword_to_first_key(benchmark::State& state) { run_benchmark(state, enter_crossword); }
void BM_fill_box_full_screen(benchmark::State& state) { run_benchmark(state, fill_screen); }

BENCHMARK(BM_crossword_to_first_key);
BENCHMARK(BM_fill_box_full_screen);

}  // namespace

int main(int argc, char** argv) {
  return run_benchmarks_then(argc, argv, [] {
    Screen s;
    double box = full_screen_fill_box_seconds(s.d);
    double crossword = best_seconds_per_call(s.d, [&](DisplayState&) { enter_crossword(s); }, [](DisplayState&) {}, 20, 15);
    std::printf("full-screen fill_box: %.1f us\n", box * 1e6);
    std::printf("crossword entry to first key wait: %.1f us\n", crossword * 1e6);
    std::printf("crossword entry/fill_box ratio: %.2f\n", crossword / box);
  });
}
