// Timing one call outside Google Benchmark's loop, so that a benchmark program
// can print ratios taken within one run, against one full-screen fill_box.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "display/display.h"

// The best time of one call: the best of `batches` batches, each averaged over `calls_per_batch` calls.
// `prepare` runs untimed before each batch.
template <class Call, class Prepare>
double best_seconds_per_call(DisplayState& d, Call call, Prepare prepare, int calls_per_batch, int batches) {
  double best = 1e30;
  for (int b = 0; b < batches; ++b) {
    prepare(d);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls_per_batch; ++i) {
      call(d);
      benchmark::DoNotOptimize(d.pixels.data());
      benchmark::ClobberMemory();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / calls_per_batch);
  }
  return best;
}

// A full-screen fill_box, alternating two colours so that every call changes every pixel.
inline void fill_whole_screen(DisplayState& d) {
  fill_box(d, at(0, 0), at(screen_width - 1, screen_height - 1), d.pixels[0] == 1 ? 2 : 1);
}

// The best time of one full-screen fill_box on the display, with the whole screen made the viewport.
inline double full_screen_fill_box_seconds(DisplayState& d) {
  reset_viewport(d);
  return best_seconds_per_call(d, fill_whole_screen, [](DisplayState&) {}, 200, 15);
}

// Runs the registered benchmarks, then the program's own report of its ratios.
template <class Report>
int run_benchmarks_then(int argc, char** argv, Report report) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report();
  return 0;
}
