// How long the crossword takes from entering the section to its first key
// wait (board, side panel and first clue drawn), against one full-screen
// fill_box in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "crossword/crossword.h"
#include "display/display.h"

namespace {

// Ends the section at its first request for a key, as a run whose keys have run out.
class StopAtFirstKey : public DisplayHost {
 public:
  void await_keys(DisplayState&, KeyWait) override { throw RunStopped{StopReason::keys_exhausted}; }
};

struct Screen {
  DisplayState d;
  StopAtFirstKey host;
  int next_colour = 1;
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

void fill_whole_screen(Screen& s) {
  reset_viewport(s.d);
  s.next_colour = 3 - s.next_colour;
  fill_box(s.d, at(0, 0), at(screen_width - 1, screen_height - 1), s.next_colour);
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
void BM_fill_box_full_screen(benchmark::State& state) { run_benchmark(state, fill_whole_screen); }

BENCHMARK(BM_crossword_to_first_key);
BENCHMARK(BM_fill_box_full_screen);

// The time of one call: the best of several batches, each averaged over many calls.
double seconds_per_call(Operation operation, int calls_per_batch) {
  Screen s;
  constexpr int batches = 15;
  double best = 1e30;
  for (int b = 0; b < batches; ++b) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls_per_batch; ++i) {
      operation(s);
      benchmark::DoNotOptimize(s.d.pixels.data());
      benchmark::ClobberMemory();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / calls_per_batch);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double box = seconds_per_call(fill_whole_screen, 200);
  double crossword = seconds_per_call(enter_crossword, 20);
  std::printf("full-screen fill_box: %.1f us\n", box * 1e6);
  std::printf("crossword entry to first key wait: %.1f us\n", crossword * 1e6);
  std::printf("crossword entry/fill_box ratio: %.2f\n", crossword / box);
  return 0;
}
