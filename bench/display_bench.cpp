// Speed of the screen-wide drawing operations measured against the plainest
// one, a full-screen fill_box: a flood fill of the whole screen from one
// point, and a full screen of text (30 rows of 80 characters).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "display/display.h"
#include "ratio_timing.h"

namespace {

constexpr int border_colour = 15;

DisplayState graphics_screen() {
  DisplayState d;
  set_screen_mode(d, graphics_mode);
  return d;
}

// Each repetition paints in the other of two colours, so that every fill changes every pixel.
struct Alternating {
  int next = 1;
  int colour() { return next = 3 - next; }
};

void fill_whole_box(DisplayState& d, Alternating& colours) {
  fill_box(d, at(0, 0), at(screen_width - 1, screen_height - 1), colours.colour());
}

void flood_whole_screen(DisplayState& d, Alternating& colours) {
  flood_fill(d, at(320, 240), colours.colour(), border_colour);
}

const std::string text_row(text_columns, 'W');

void print_full_screen(DisplayState& d, Alternating&) {
  for (int row = 1; row <= graphics_text_rows; ++row) {
    move_text_cursor(d, row, 1);
    print_text(d, text_row);
  }
}

using Operation = void (*)(DisplayState&, Alternating&);

void run_benchmark(benchmark::State& state, Operation operation) {
  DisplayState d = graphics_screen();
  Alternating colours;
  for (auto _ : state) {
    operation(d, colours);
    benchmark::DoNotOptimize(d.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_fill_box_full_screen(benchmark::State& state) { run_benchmark(state, fill_whole_box); }
void BM_flood_fill_full_screen(benchmark::State& state) { run_benchmark(state, flood_whole_screen); }
void BM_print_2400_characters(benchmark::State& state) { run_benchmark(state, print_full_screen); }

BENCHMARK(BM_fill_box_full_screen);
BENCHMARK(BM_flood_fill_full_screen);
BENCHMARK(BM_print_2400_characters);

void report_ratios() {
  DisplayState d = graphics_screen();
  Alternating colours;
  auto none = [](DisplayState&) {};
  double box = full_screen_fill_box_seconds(d);
  double flood = best_seconds_per_call(d, [&](DisplayState& s) { flood_whole_screen(s, colours); }, none, 200, 15);
  double print = best_seconds_per_call(d, [&](DisplayState& s) { print_full_screen(s, colours); }, none, 200, 15);
  std::printf("full-screen fill_box: %.1f us\n", box * 1e6);
  std::printf("full-screen flood_fill: %.1f us\n", flood * 1e6);
  std::printf("print 2400 chars: %.1f us\n", print * 1e6);
  std::printf("flood_fill/fill_box ratio: %.2f (target at most 6)\n", flood / box);
  std::printf("print 2400 chars/fill_box ratio: %.2f (target at most 8)\n", print / box);
}

}  // namespace

int main(int argc, char** argv) { return run_benchmarks_then(argc, argv, report_ratios); }
