// Timing one call outside Google Benchmark's loop, so that a benchmark program
// can print ratios taken within one run, against one full-screen fill_box.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"

// The time of one call, averaged over a batch of `calls` calls, each of whose pixels the compiler must keep.
template <class Call>
double batch_seconds_per_call(DisplayState& d, Call& call, int calls) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    call(d);
    benchmark::DoNotOptimize(d.pixels.data());
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count() / calls;
}

// The best time of one call: the best of `batches` batches, each averaged over `calls_per_batch` calls.
// `prepare` runs untimed before each batch.
template <class Call, class Prepare>
double best_seconds_per_call(DisplayState& d, Call call, Prepare prepare, int calls_per_batch, int batches) {
  double best = 1e30;
  for (int b = 0; b < batches; ++b) {
    prepare(d);
    best = std::min(best, batch_seconds_per_call(d, call, calls_per_batch));
  }
  return best;
}

// Two operations timed in paired rounds: each round times a batch of the first, then a batch of the second, so
// that both see the same load on the machine. The medians over the rounds of each time and of their ratio.
struct PairedTiming {
  double first_seconds = 0, second_seconds = 0, ratio = 0;  // ratio: first / second
};

template <class First, class Second>
PairedTiming paired_rounds(DisplayState& first_display, First first, DisplayState& second_display, Second second,
                           int calls_per_batch, int rounds) {
  std::vector<double> firsts, seconds, ratios;
  for (int r = 0; r < rounds; ++r) {
    double a = batch_seconds_per_call(first_display, first, calls_per_batch);
    double b = batch_seconds_per_call(second_display, second, calls_per_batch);
    firsts.push_back(a);
    seconds.push_back(b);
    ratios.push_back(a / b);
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {median(firsts), median(seconds), median(ratios)};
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
