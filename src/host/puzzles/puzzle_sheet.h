// The printable sheet of the puzzles, laid out once as a list of drawing items per page (boxes, lines and texts at
// positions in points from the page's top left), which a backend draws: through cairo into a PDF, or as SVG for
// a browser to print.
#pragma once

#include <string>
#include <vector>

#include "host/puzzles/puzzle_data.h"

struct PaperSize {
  std::string name;  // "letter" or "a4"
  double width = 0, height = 0;  // in points
};

PaperSize letter_paper();
PaperSize a4_paper();
// The paper of a name given on the command line: "letter" or "a4"; false for another.
bool paper_named(const std::string& name, PaperSize& paper);

enum class SheetFont { sans, sans_bold, mono };
enum class SheetAlign { left, centre, right };

struct SheetItem {
  enum Kind { box, line, words } kind = box;
  double x = 0, y = 0;  // a box's top left, a line's start, a text's baseline at its anchor
  double width = 0, height = 0;  // a box's size; a line runs to (x + width, y + height)
  double fill = -1;    // a box's grey (0 black, 1 white), -1 for none
  double stroke = 0;   // the width of a box's outline or of a line, 0 for none
  std::string text;    // a text's words, UTF-8
  SheetFont font = SheetFont::sans;
  double size = 10;    // the text's size in points
  SheetAlign align = SheetAlign::left;
  // What a text is, where it is one of the puzzles' squares: "entry" a letter or digit the reader left, "given" a
  // crossnumber's given digit, "answer" a letter or digit of the solutions; "" for any other. The SVG's class.
  std::string mark;
};

struct SheetPage {
  std::vector<SheetItem> items;
};

struct Sheet {
  PaperSize paper;
  std::string title;
  std::vector<SheetPage> pages;  // the crossword, the crossnumber, the solutions
};

Sheet lay_out_sheet(const PuzzleEntries& entries, const PaperSize& paper);

// One page of the sheet as an SVG document, its size in points; texts in DejaVu Sans (and Mono).
std::string sheet_page_svg(const Sheet& sheet, size_t page);
// The texts of a page in the order they are drawn, one to a line: what both backends put on the page.
std::string sheet_page_texts(const Sheet& sheet, size_t page);
