// Time to draw the whole title page on a freshly set graphics screen, measured
// against the plainest screen-wide operation, one full-screen fill_box.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "display/display.h"
#include "ratio_timing.h"
#include "title/title_page.h"

namespace {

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
  for (auto _ : state) {
    state.PauseTiming();
    d = fresh;
    state.ResumeTiming();
    draw_title_page(d);
    benchmark::DoNotOptimize(d.pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_fill_box_full_screen(benchmark::State& state) {
  DisplayState d = fresh_screen();
  for (auto _ : state) {
    fill_whole_screen(d);
    benchmark::DoNotOptimize(d.pixels.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_draw_title_page);
BENCHMARK(BM_fill_box_full_screen);

}  // namespace

int main(int argc, char** argv) {
  return run_benchmarks_then(argc, argv, [] {
    // Each title page is timed alone on a fresh screen.
    const DisplayState fresh = fresh_screen();
    DisplayState d = fresh;
    double page = best_seconds_per_call(
        d, [&](DisplayState& s) { draw_title_page(s); }, [&](DisplayState& s) { s = fresh; }, 1, 300);
    double box = full_screen_fill_box_seconds(d);
    std::printf("title page: %.1f us\n", page * 1e6);
    std::printf("full-screen fill_box: %.1f us\n", box * 1e6);
    std::printf("title page/fill_box ratio: %.2f\n", page / box);
  });
}
