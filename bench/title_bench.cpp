// Time to draw the whole title page on a freshly set graphics screen, measured
// against the plainest screen-wide operation, one full-screen fill_box.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "display/display.h"
#include "title/title_page.h"

namespace {

using Clock = std::chrono::steady_clock;

// The screen as the program run hands it to the title page.
DisplayState fresh_screen() {
  DisplayState d;
  set_screen_mode(d, graphics_mode);
  set_viewport(d, 0, 0, 639, 479);
  return d;
}

void BM_draw_title_page(benchmark::State& state) {
  const DisplayState fresh = fresh_screen();
  DisplayState d = fresh;
  LeafVariables leaf;
  for (auto _ : state) {
    state.PauseTiming();
    d = fresh;
    state.ResumeTiming();
    draw_title_page(d, leaf);
    benchmark::DoNotOptimize(d.pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_fill_box_full_screen(benchmark::State& state) {
  DisplayState d = fresh_screen();
  int colour = 1;
  for (auto _ : state) {
    fill_box(d, at(0, 0), at(639, 479), colour = 3 - colour);
    benchmark::DoNotOptimize(d.pixels.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_draw_title_page);
BENCHMARK(BM_fill_box_full_screen);

// The best time of one title page over many draws, each timed alone on a fresh screen.
double seconds_per_title_page() {
  const DisplayState fresh = fresh_screen();
  DisplayState d = fresh;
  LeafVariables leaf;
  double best = 1e30;
  for (int i = 0; i < 300; ++i) {
    d = fresh;
    auto start = Clock::now();
    draw_title_page(d, leaf);
    benchmark::DoNotOptimize(d.pixels.data());
    benchmark::ClobberMemory();
    std::chrono::duration<double> took = Clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// The best time of one full-screen fill_box: the best of several batches, each averaged over many calls.
double seconds_per_fill_box() {
  DisplayState d = fresh_screen();
  int colour = 1;
  double best = 1e30;
  for (int batch = 0; batch < 15; ++batch) {
    auto start = Clock::now();
    for (int i = 0; i < 200; ++i) {
      fill_box(d, at(0, 0), at(639, 479), colour = 3 - colour);
      benchmark::DoNotOptimize(d.pixels.data());
      benchmark::ClobberMemory();
    }
    std::chrono::duration<double> took = Clock::now() - start;
    best = std::min(best, took.count() / 200);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double page = seconds_per_title_page();
  double box = seconds_per_fill_box();
  std::printf("title page: %.1f us\n", page * 1e6);
  std::printf("full-screen fill_box: %.1f us\n", box * 1e6);
  std::printf("title page/fill_box ratio: %.2f\n", page / box);
  return 0;
}
