// The four files that take the puzzles away, written into one folder: puzzles.pdf, crossword.ipuz, crossword.puz
// and crossnumber.ipuz.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/common/key_script.h"
#include "host/puzzles/puzzle_data.h"
#include "host/puzzles/puzzle_sheet.h"

// The files' names, in the order they are written and named.
extern const char* const puzzle_file_names[4];

// Makes DIR (and the folders above it) when it does not exist and writes the four files into it, all whole or
// none changed, nothing of the attempt left behind (write_whole_files). False, with one line in `error` naming
// the folder or the file and the reason, when they cannot be written.
bool write_puzzle_files(const std::string& dir, const PuzzleEntries& entries, const PaperSize& paper,
                        std::string& error);

// Names each file written into DIR on standard output, a path to a line; false with the reason in `error`.
bool name_puzzle_files(const std::string& dir, std::string& error);

// The puzzles as the saved run `replay` leaves them (as a fresh run leaves them when it is null), replayed with no
// window; false with the reason when the run ended in an error or the save could not be read to its end.
bool replay_for_puzzles(std::unique_ptr<KeyScriptReader> replay, PuzzleEntries& entries, std::string& error);

// For torval-quine --puzzles: replays the run kept at `save_path` (the default save when "") with no window, as the
// headless runner plays a script, and writes the puzzles as it left them into DIR, naming them on standard output.
// The save is opened and checked as --resume opens and checks it (and held, locked, while it is replayed); none
// there gives the puzzles of a fresh run. Each trouble is named in one line after "PROGRAM: ". The exit status:
// 0 written; 2 a save that cannot be used (refused as --resume refuses it; nothing is written); 5 another run of
// the magazine keeps the save; 1 an error that ended the replayed run; 4 the files could not be written (none is
// left in part).
int write_kept_run_puzzles(const char* program, const std::string& save_path, const std::string& dir,
                           const PaperSize& paper);
