// Speed of the screen-wide drawing operations measured against the plainest
// one, a full-screen fill_box: a flood fill of the whole screen from one
// point, and a full screen of text (30 rows of 80 characters). Besides: a
// 200-degree arc against the full circle of the same radius, and the flood
// fill of a maze of 3-pixel corridors, per pixel.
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

// A circle and a 200-degree arc of radius 200 around the screen's centre, wholly on the screen.
constexpr double arc_radius = 200;
constexpr double arc_start = 0.5, arc_end = 0.5 + 200 * 3.14159265358979323846 / 180;

void draw_circle(DisplayState& d, Alternating& colours) { draw_arc(d, at(320, 240), arc_radius, colours.colour()); }

void draw_200_degree_arc(DisplayState& d, Alternating& colours) {
  draw_arc(d, at(320, 240), arc_radius, colours.colour(), {arc_start, arc_end, {}});
}

// Walls of the border colour in every fourth column leave vertical corridors 3 pixels wide, joined through
// 3-pixel gaps at the top and the bottom of the walls in turn: one winding region.
DisplayState corridor_screen() {
  DisplayState d = graphics_screen();
  for (int x = 3, wall = 0; x < screen_width; x += 4, ++wall) {
    bool last = x + 4 >= screen_width;
    int top = last || wall % 2 == 1 ? 0 : 3, bottom = last || wall % 2 == 0 ? screen_height - 1 : screen_height - 4;
    draw_line(d, at(x, top), at(x, bottom), border_colour);
  }
  return d;
}

void flood_corridors(DisplayState& d, Alternating& colours) { flood_fill(d, at(0, 0), colours.colour(), border_colour); }

using Operation = void (*)(DisplayState&, Alternating&);

void run_benchmark(benchmark::State& state, Operation operation, DisplayState d = graphics_screen()) {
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
void BM_circle_radius_200(benchmark::State& state) { run_benchmark(state, draw_circle); }
void BM_arc_200_degrees_radius_200(benchmark::State& state) { run_benchmark(state, draw_200_degree_arc); }
void BM_flood_fill_corridors(benchmark::State& state) { run_benchmark(state, flood_corridors, corridor_screen()); }

BENCHMARK(BM_fill_box_full_screen);
BENCHMARK(BM_flood_fill_full_screen);
BENCHMARK(BM_print_2400_characters);
BENCHMARK(BM_circle_radius_200);
BENCHMARK(BM_arc_200_degrees_radius_200);
BENCHMARK(BM_flood_fill_corridors);

int pixels_of_colour(const DisplayState& d, int colour) {
  int n = 0;
  for (uint8_t p : d.pixels) n += p == colour;
  return n;
}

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
  std::printf("print 2400 chars/fill_box ratio: %.2f (target at most 2)\n", print / box);

  // The same two ratios in paired rounds, and the new ones.
  const int rounds = 41;
  DisplayState boxes = graphics_screen();
  PairedTiming text = paired_rounds(
      d, [&](DisplayState& s) { print_full_screen(s, colours); }, boxes, fill_whole_screen, 20, rounds);
  std::printf("paired: print 2400 chars %.1f us, fill_box %.1f us, ratio %.2f (target at most 2)\n",
              text.first_seconds * 1e6, text.second_seconds * 1e6, text.ratio);
  PairedTiming arc = paired_rounds(
      d, [&](DisplayState& s) { draw_200_degree_arc(s, colours); }, d,
      [&](DisplayState& s) { draw_circle(s, colours); }, 50, rounds);
  std::printf("paired: 200-degree arc %.2f us, circle %.2f us (radius 200), arc/circle ratio %.2f (target at most 1)\n",
              arc.first_seconds * 1e6, arc.second_seconds * 1e6, arc.ratio);

  DisplayState maze = corridor_screen();
  flood_corridors(maze, colours);
  const int region = pixels_of_colour(maze, colours.next);
  PairedTiming corridors = paired_rounds(
      maze, [&](DisplayState& s) { flood_corridors(s, colours); }, boxes, fill_whole_screen, 5, rounds);
  std::printf("paired: corridor flood_fill %.1f us for %d pixels: %.2f ns per pixel (target at most 4), "
              "%.1f x fill_box\n",
              corridors.first_seconds * 1e6, region, corridors.first_seconds * 1e9 / region, corridors.ratio);
}

}  // namespace

int main(int argc, char** argv) { return run_benchmarks_then(argc, argv, report_ratios); }
