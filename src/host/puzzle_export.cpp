/*
 * Builds the four puzzle documents in memory from one set of entries and hands them to a single
 * write; a separate call prints their paths from the same name array, without looking at the disk.
 */
#include "host/puzzle_export.h"

#include <filesystem>

#include "host/puzzle_files.h"
#include "host/puzzle_pdf.h"
#include "host/quoting.h"
#include "host/standard_output.h"
#include "host/whole_file.h"

const char* const puzzle_file_names[4] = {"puzzles.pdf", "crossword.ipuz", "crossword.puz", "crossnumber.ipuz"};

bool write_puzzle_files(const std::string& dir, const PuzzleEntries& entries, const PaperSize& paper,
                        std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  // A folder that already exists sets no error, so the second test is what confirms that the path
  // is a folder.
  if (code || !std::filesystem::is_directory(dir, code)) {
    error = "cannot make the puzzle folder " + quoted_input(dir) + (code ? ": " + code.message() : ": not a folder");
    return false;
  }
  std::string pdf;
  // A failure here returns before any puzzle file is written, though a folder made above stays.
  if (!sheet_pdf(lay_out_sheet(entries, paper), pdf, error)) return false;
  std::string word_ipuz = crossword_ipuz(entries), word_puz = crossword_puz(entries);
  std::string number_ipuz = crossnumber_ipuz(entries);
  return write_whole_files(dir, {{puzzle_file_names[0], pdf},
                                 {puzzle_file_names[1], word_ipuz},
                                 {puzzle_file_names[2], word_puz},
                                 {puzzle_file_names[3], number_ipuz}},
                           error);
}

bool name_puzzle_files(const std::string& dir, std::string& error) {
  std::string lines;
  // "out" gives "out/puzzles.pdf", "out/" gets no second slash, and an empty folder leaves bare
  // names.
  std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const char* name : puzzle_file_names) lines += folder + name + "\n";
  return write_standard_output(lines, error);
}
