// The large maple leaf drawn and filled at scale 6 from its macro text, with
// the pixels it sets per microsecond.
#include <benchmark/benchmark.h>

#include "display/display.h"
#include "display/display_state.h"
#include "title/maple_leaf.h"

static void LargeLeafAtScale6(benchmark::State& state) {
  DisplayState d;
  set_screen_mode(d, graphics_mode);
  LeafVariables leaf{320, 120, 6};
  int set_pixels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    set_screen_mode(d, graphics_mode);
    state.ResumeTiming();
    draw_maple_leaf(d, leaf);
    benchmark::DoNotOptimize(d.pixels.data());
  }
  for (uint8_t p : d.pixels) set_pixels += p != 0;
  state.counters["pixels"] = set_pixels;
  // Pixels set per second of drawing; divided by a million, pixels per microsecond.
  state.counters["pixels_per_second"] =
      benchmark::Counter(static_cast<double>(set_pixels) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LargeLeafAtScale6);

BENCHMARK_MAIN();
