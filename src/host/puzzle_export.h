// The four files that take the puzzles away, written into one folder: puzzles.pdf, crossword.ipuz, crossword.puz
// and crossnumber.ipuz.
#pragma once

#include <string>
#include <vector>

#include "host/puzzle_data.h"
#include "host/puzzle_sheet.h"

// The files' names, in the order they are written and named.
extern const char* const puzzle_file_names[4];

// Makes DIR (and the folders above it) when it does not exist and writes the four files into it, all whole or
// none changed, nothing of the attempt left behind (write_whole_files). False, with one line in `error` naming
// the folder or the file and the reason, when they cannot be written.
bool write_puzzle_files(const std::string& dir, const PuzzleEntries& entries, const PaperSize& paper,
                        std::string& error);

// Names each file written into DIR on standard output, a path to a line; false with the reason in `error`.
bool name_puzzle_files(const std::string& dir, std::string& error);
