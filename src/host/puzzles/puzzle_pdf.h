// The puzzles' sheet drawn through cairo's PDF surface, its fonts (DejaVu) embedded.
#pragma once

#include <string>

#include "host/puzzles/puzzle_sheet.h"

// The sheet as a PDF document in `out`; false with the reason in `error` when cairo cannot make it.
bool sheet_pdf(const Sheet& sheet, std::string& out, std::string& error);

// The system's paper through libpaper (the PAPERSIZE variable, /etc/papersize): Letter for the papers of Letter's
// width (letter, legal, executive), A4 for every other.
PaperSize system_paper();
