// What taking the puzzles away costs: the four files written from a kept run of 2,000 keys (the replay with no
// window included, as torval-quine --puzzles does it), each file made on its own, and the size of each (counters
// in bytes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "host/common/key_script.h"
#include "host/puzzles/puzzle_export.h"
#include "host/puzzles/puzzle_files.h"
#include "host/puzzles/puzzle_pdf.h"
#include "host/puzzles/puzzle_sheet.h"

namespace fs = std::filesystem;

namespace {

// A reader's visit to both puzzles, 2,000 keys in all: the crossnumber's digits and moves, then the crossword's
// letters with a move now and then; one key to a line, as a save keeps them.
std::string two_puzzle_run(int keys) {
  std::mt19937 random(11);
  const char* const moves[] = {"{Right}", "{Down}", "{Left}", "{Up}"};
  std::string script = "{kept run}\nx\nx\nb\n";
  int k = 3;
  for (; k < keys / 4; ++k)
    script += (random() % 2 ? std::string(moves[random() % 4]) : std::to_string(1 + random() % 9)) + "\n";
  script += "q\n+\n";
  for (k += 2; k < keys; ++k) {
    if (random() % 4 == 0) script += moves[random() % 4];
    else script += static_cast<char>('a' + random() % 26);
    script += '\n';
  }
  return script;
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("tq-puzzles-bench-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

void BM_PuzzlesFromKeptRun(benchmark::State& state) {
  Folder folder;
  fs::path save = folder.path / "run.keys";
  std::ofstream(save) << two_puzzle_run(2000);
  // What torval-quine --puzzles does after the save's check, but for naming the files.
  for (auto _ : state) {
    PuzzleEntries entries;
    std::string error;
    auto replay = std::make_unique<KeyScriptReader>();
    replay->add_file(save.string());
    if (!replay_for_puzzles(std::move(replay), entries, error) ||
        !write_puzzle_files((folder.path / "out").string(), entries, letter_paper(), error))
      state.SkipWithError(error.c_str());
  }
  for (const char* name : puzzle_file_names)
    state.counters[name] = static_cast<double>(fs::file_size(folder.path / "out" / name));
}
BENCHMARK(BM_PuzzlesFromKeptRun)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SheetPdf(benchmark::State& state) {
  PuzzleEntries entries = solved_entries();
  std::string pdf, error;
  for (auto _ : state) {
    sheet_pdf(lay_out_sheet(entries, letter_paper()), pdf, error);
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["bytes"] = static_cast<double>(pdf.size());
}
BENCHMARK(BM_SheetPdf)->Unit(benchmark::kMillisecond);

void BM_SheetSvg(benchmark::State& state) {
  PuzzleEntries entries = solved_entries();
  size_t bytes = 0;
  for (auto _ : state) {
    Sheet sheet = lay_out_sheet(entries, letter_paper());
    bytes = 0;
    for (size_t page = 0; page < sheet.pages.size(); ++page) bytes += sheet_page_svg(sheet, page).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SheetSvg)->Unit(benchmark::kMicrosecond);

void BM_CrosswordFiles(benchmark::State& state) {
  PuzzleEntries entries = solved_entries();
  std::string ipuz, puz, number_ipuz;
  for (auto _ : state) {
    ipuz = crossword_ipuz(entries);
    puz = crossword_puz(entries);
    number_ipuz = crossnumber_ipuz(entries);
    benchmark::DoNotOptimize(puz);
  }
  state.counters["crossword.ipuz"] = static_cast<double>(ipuz.size());
  state.counters["crossword.puz"] = static_cast<double>(puz.size());
  state.counters["crossnumber.ipuz"] = static_cast<double>(number_ipuz.size());
}
BENCHMARK(BM_CrosswordFiles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
