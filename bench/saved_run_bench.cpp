// What keeping a run costs: replaying a save before the first frame (a typical run of 2,000 keys against a run
// with none, and a run of 1,000,000 keys read from a file, with the process's peak memory), and the save's size:
// bytes a key for the golden walk and for a long crossword solve, and the length of a link to it (the key script
// deflated, in base64url, as the page makes it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "display/display_state.h"
#include "host/common/key_script.h"
#include "host/common/saved_run.h"
#include "shell/magazine.h"

namespace {

// The shown host: the run ends at its first wait, when the reader would see the first frame.
class FirstFrame : public DisplayHost {
 public:
  KeyWaitResult await_keys(HostWait&) override { return KeyWaitResult::script_ended; }
};

// A reader's crossword solve: into the crossword, then letters typed with a move now and then.
std::string crossword_solve(int keys) {
  std::mt19937 random(7);
  const char* const moves[] = {"{Right}", "{Down}", "{Left}", "{Up}", "]", "+"};
  std::string script = "x\nx\nc\n";
  for (int k = 3; k < keys; ++k) {
    if (random() % 4 == 0) script += moves[random() % 6];
    else script += static_cast<char>('a' + random() % 26);
    script += '\n';
  }
  return script;
}

// The run of a key script as the display layer records it: each wait's keys, a line for each wait.
std::string recorded(const std::string& script, uint64_t& presses) {
  std::vector<ScriptStep> steps;
  std::string error;
  if (!parse_key_script(script, steps, error)) return "";
  std::string kept;
  presses = 0;
  class Counting : public DisplayHost {
   public:
    std::vector<ScriptStep>* steps;
    size_t next = 0;
    KeyWaitResult await_keys(HostWait& wait) override {
      if (wait.answered()) return KeyWaitResult::keys_delivered;
      while (next < steps->size() && (*steps)[next].kind == ScriptStep::shot) ++next;
      if (next >= steps->size()) return KeyWaitResult::script_ended;
      for (const KeyEvent& key : (*steps)[next++].presses) wait.press_key(key);
      return KeyWaitResult::keys_delivered;
    }
  } reader;
  reader.steps = &steps;
  SavedRunHost host(reader, nullptr, [&](const std::string& lines) { kept += lines; });
  MagazineRun run = run_magazine(host, {});
  for (char c : kept) presses += c == '\n';
  (void)run;
  return kept;
}

// The length of the page's link code for a run: "d" and the deflated script in base64url.
size_t link_code_length(const std::string& run) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, run.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(run.data()));
  z.avail_in = static_cast<uInt>(run.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  size_t deflated = z.total_out;
  deflateEnd(&z);
  return 1 + (deflated * 4 + 2) / 3;
}

void resume(const std::string& save) {
  FirstFrame shown;
  std::unique_ptr<KeyScriptReader> replay;
  if (!save.empty()) {
    replay = std::make_unique<KeyScriptReader>();
    replay->add_text(save);
  }
  SavedRunHost host(shown, std::move(replay), {});
  MagazineRun run = run_magazine(host, {});
  benchmark::DoNotOptimize(run.display->pixels.data());
}

void BM_resume_fresh_to_first_frame(benchmark::State& state) {
  for (auto _ : state) resume("");
}

void BM_resume_typical_run_to_first_frame(benchmark::State& state) {
  std::string save = crossword_solve(2000);
  for (auto _ : state) resume(save);
  state.counters["keys"] = 2000;
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A long save read from a file as it is replayed: moves in the crossword, back and forth.
void BM_resume_long_save_from_file(benchmark::State& state) {
  const long keys = state.range(0);
  std::string path = "/tmp/tq-bench-save-" + std::to_string(::getpid()) + ".keys";
  {
    std::ofstream out(path);
    out << "x\nx\nc\n";
    for (long k = 3; k < keys; ++k) out << (k % 2 ? "{Right}\n" : "{Left}\n");
  }
  long rss_before = peak_rss_kb();
  for (auto _ : state) {
    FirstFrame shown;
    auto replay = std::make_unique<KeyScriptReader>();
    replay->add_file(path);
    SavedRunHost host(shown, std::move(replay), {});
    MagazineRun run = run_magazine(host, {});
    benchmark::DoNotOptimize(run.display->pixels.data());
  }
  std::remove(path.c_str());
  state.counters["keys"] = static_cast<double>(keys);
  state.counters["peak_rss_kb_growth"] = static_cast<double>(peak_rss_kb() - rss_before);
}

// Not a timing: the save's size for two runs, as counters.
void BM_save_size(benchmark::State& state) {
  std::ifstream walk_file(std::string(TQ_SOURCE_DIR) + "/tests/golden/walk.keys");
  std::stringstream walk;
  walk << walk_file.rdbuf();
  uint64_t walk_waits = 0, solve_waits = 0;
  std::string walk_run, solve_run;
  for (auto _ : state) {
    walk_run = recorded(walk.str(), walk_waits);
    solve_run = recorded(crossword_solve(2000), solve_waits);
  }
  state.counters["walk_waits"] = static_cast<double>(walk_waits);
  state.counters["walk_bytes_per_key"] = static_cast<double>(walk_run.size()) / static_cast<double>(walk_waits);
  state.counters["walk_link_chars"] = static_cast<double>(link_code_length(walk_run));
  state.counters["solve_waits"] = static_cast<double>(solve_waits);
  state.counters["solve_bytes_per_key"] = static_cast<double>(solve_run.size()) / static_cast<double>(solve_waits);
  state.counters["solve_link_chars"] = static_cast<double>(link_code_length(solve_run));
}

BENCHMARK(BM_resume_fresh_to_first_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resume_typical_run_to_first_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resume_long_save_from_file)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_save_size)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
