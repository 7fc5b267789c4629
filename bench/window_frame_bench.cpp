// The window's own pass from colour numbers to enlarged window pixels: one frame of the graphics screen at each
// whole factor the window uses.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/common/picture_fit.h"

namespace {

void BM_EnlargeScreen(benchmark::State& state) {
  int factor = static_cast<int>(state.range(0));
  std::vector<uint8_t> colours(640 * 480);
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>((i / 7 + i / 640) & 15);
  uint32_t palette[16];
  for (int c = 0; c < 16; ++c) palette[c] = 0xff000000u | static_cast<uint32_t>(c) * 0x111111u;
  std::vector<uint32_t> out(static_cast<size_t>(640 * factor) * 480 * factor);
  for (auto _ : state) {
    enlarge_screen(colours.data(), 640, 480, palette, factor, factor, out.data(), 640 * factor * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EnlargeScreen)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
