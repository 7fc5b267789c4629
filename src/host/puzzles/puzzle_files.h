// The puzzles in the files that solvers' apps open: the crossword as ipuz (JSON, UTF-8) and as the Across Lite
// binary, the crossnumber as ipuz with the digits as its character set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/puzzles/puzzle_data.h"

// The magazine's name and date, as the files and the sheet carry them.
inline constexpr std::string_view magazine_name = "The Canadian TORVAL-QUINE, Volume 1, Number 7";
inline constexpr std::string_view magazine_date = "February 6, 1995";
inline constexpr std::string_view crossword_title = "Velmorine Crossword";

std::string crossword_ipuz(const PuzzleEntries& entries);
std::string crossnumber_ipuz(const PuzzleEntries& entries);
std::string crossword_puz(const PuzzleEntries& entries);

// The Across Lite checksum of `bytes`, going on from `sum`.
uint16_t puz_checksum(std::string_view bytes, uint16_t sum);

// Code page 437 text in Latin-1: the smiling face as ":-)", a character that Latin-1 lacks as "?".
std::string latin1_from_cp437(std::string_view bytes);
