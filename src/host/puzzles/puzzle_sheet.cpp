/*
 * Lays the puzzles out as three pages of boxes, lines and texts placed in points, with no drawing
 * library involved, and can turn a page into SVG or plain text. A page function adds its page to
 * the sheet, wraps its item list in a builder, and works downwards from the depth that the heading
 * returns. The grid functions serve both the puzzle pages and the solutions page, told apart by a
 * mark or a flag. Items are kept in drawing order, which the output functions follow.
 */
#include "host/puzzles/puzzle_sheet.h"

#include <algorithm>
#include <cstdio>

#include "host/puzzles/puzzle_files.h"

// Sizes are in points, 72 to the inch: 8.5 by 11 inches is 612 by 792, and 210 by 297 millimetres
// is 595.276 by 841.89.
PaperSize letter_paper() { return {"letter", 612, 792}; }
PaperSize a4_paper() { return {"a4", 595.276, 841.89}; }

// Names must match exactly, in lower case. An unknown name leaves `paper` as it was.
bool paper_named(const std::string& name, PaperSize& paper) {
  if (name == "letter") paper = letter_paper();
  else if (name == "a4") paper = a4_paper();
  else return false;
  return true;
}

namespace {

constexpr double margin = 54;  // three quarters of an inch all round
constexpr double line_width = 0.8, frame_width = 1.6;
// Greys run from 0 for black to 1 for white.
constexpr double block_grey = 0.2, given_grey = 0.85;

// Holds a reference to the item list of a page inside the sheet. The page functions add their page
// first and add no other while the builder is in use, since growing the list of pages could move
// that page away.
struct PageBuilder {
  std::vector<SheetItem>& items;

  // A negative `fill` leaves the box unfilled, and a `stroke` of 0 would leave it without an
  // outline.
  void box(double x, double y, double w, double h, double fill, double stroke) {
    SheetItem item;
    item.kind = SheetItem::box;
    item.x = x, item.y = y, item.width = w, item.height = h, item.fill = fill, item.stroke = stroke;
    items.push_back(item);
  }
  // `dx` and `dy` are the distance to the far end, not its position; they are kept in the item's
  // width and height.
  void line(double x, double y, double dx, double dy, double stroke) {
    SheetItem item;
    item.kind = SheetItem::line;
    item.x = x, item.y = y, item.width = dx, item.height = dy, item.stroke = stroke;
    items.push_back(item);
  }
  // `y` is the baseline, not the top of the letters, and `x` is the left end, middle or right end
  // according to `align`. The mark does not change how the text looks; it becomes the class of the
  // SVG element.
  void text(double x, double y, std::string t, SheetFont font, double size, SheetAlign align = SheetAlign::left,
            const char* mark = "") {
    SheetItem item;
    item.kind = SheetItem::words;
    item.x = x, item.y = y, item.text = std::move(t), item.font = font, item.size = size, item.align = align;
    item.mark = mark;
    items.push_back(item);
  }
};

// The page's heading: a title, and the magazine's name and date under it; the heading's depth.
double heading(PageBuilder& page, const PaperSize& paper, const std::string& title, const std::string& below) {
  page.text(paper.width / 2, margin + 20, title, SheetFont::sans_bold, 20, SheetAlign::centre);
  page.text(paper.width / 2, margin + 38, below, SheetFont::sans, 10, SheetAlign::centre);
  page.line(margin, margin + 48, paper.width - 2 * margin, 0, line_width);
  // The depth is that of the rule, 54 + 48 = 102 points, and callers add their own gap below it.
  return margin + 48;
}

// The escaped bytes are an em dash in UTF-8.
std::string name_and_date() { return std::string(magazine_name) + " \xE2\x80\x94 " + std::string(magazine_date); }

// The crossword's grid from (x, y) with squares of `side`: the blocks shaded, the numbers in the corners, and in
// each open square `letters`' letter (a space for none), marked `mark`; numbered on the puzzle's page, not among
// the solutions.
void crossword_grid(PageBuilder& page, double x, double y, double side,
                    const std::array<std::string, crossword_rows>& letters, const char* mark) {
  // The mark doubles as the switch for the numbers: "entry" draws them, while "answer", used among
  // the solutions, does not.
  bool numbered = std::string_view(mark) == "entry";
  const CrosswordPuzzle& p = crossword_puzzle();
  for (int r = 0; r < crossword_rows; ++r)
    for (int c = 0; c < crossword_columns; ++c) {
      double sx = x + c * side, sy = y + r * side;
      bool blocked = p.blocks[r][c] == '#';
      page.box(sx, sy, side, side, blocked ? block_grey : -1, line_width);
      // Needed for the solution, whose rows hold '#' in the blocked squares; without it that sign
      // would be printed over the shading.
      if (blocked) continue;
      // Offsets and type sizes are fractions of the side, so the same code serves the large grid
      // and the small one.
      if (numbered && p.numbers[r][c] != 0)
        page.text(sx + side * 0.06, sy + side * 0.27, std::to_string(p.numbers[r][c]), SheetFont::sans, side * 0.24);
      if (letters[r][c] != ' ')
        page.text(sx + side / 2, sy + side * 0.82, std::string(1, letters[r][c]), SheetFont::sans, side * 0.55,
                  SheetAlign::centre, mark);
    }
  // The heavier frame goes last so that it lies over the outlines of the outer squares.
  page.box(x, y, side * crossword_columns, side * crossword_rows, -1, frame_width);
}

// A list of clues under its caption from (x, y), the numbers right-aligned before the texts.
void clue_column(PageBuilder& page, double x, double y, const char* caption, const std::vector<CrosswordEntry>& entries,
                 double leading) {
  page.text(x, y, caption, SheetFont::sans_bold, 12);
  y += leading * 1.5;
  for (const CrosswordEntry& e : entries) {
    // Numbers end at `x` + 18 and texts begin at `x` + 24, so clues with one and two digits line
    // up.
    page.text(x + 18, y, std::to_string(e.number), SheetFont::sans_bold, 10, SheetAlign::right);
    page.text(x + 24, y, e.clue_utf8 + " (" + std::to_string(e.length) + ")", SheetFont::sans, 10);
    y += leading;
  }
}

void crossword_page(Sheet& sheet, const PuzzleEntries& entries) {
  const PaperSize& paper = sheet.paper;
  // The page must be added before the builder is made, as the builder refers to the page's own
  // list.
  SheetPage& out = sheet.pages.emplace_back();
  PageBuilder page{out.items};
  double top = heading(page, paper, std::string(crossword_title), name_and_date()) + 24;
  // Thirty points a square unless the page is too narrow for sixteen of them. Letter would allow
  // 504 / 16 = 31.5 and A4 about 30.45, so both get 30.
  double side = std::min(30.0, (paper.width - 2 * margin) / crossword_columns);
  double x = (paper.width - side * crossword_columns) / 2;
  crossword_grid(page, x, top, side, entries.letters, "entry");
  // With squares of 30 points this is 126 + 270 + 34 = 430. Letter then has 792 - 54 - 430 = 308
  // points left, a leading of about 10.3; A4 gets about 11.9. The limit of 14 matters only on a
  // longer page.
  double clues_top = top + side * crossword_rows + 34;
  // Both lists fit in what is left of the page: 28 lines and their captions.
  double leading = std::min(14.0, (paper.height - margin - clues_top) / 30);
  // Each list gets half the width between the margins, 252 points on Letter, and the second starts
  // 6 points further in to keep the two apart.
  double column = (paper.width - 2 * margin) / 2;
  clue_column(page, margin, clues_top, "ACROSS", crossword_puzzle().across, leading);
  clue_column(page, margin + column + 6, clues_top, "DOWN", crossword_puzzle().down, leading);
}

// The crossnumber's grid from (x, y): givens shaded in bold, `digits`' entries (0 for none) in the hidden cells;
// each row's total to its right and each column's under it. Among the solutions every digit is an answer.
void crossnumber_grid(PageBuilder& page, double x, double y, double side,
                      const std::array<std::array<int, crossnumber_size>, crossnumber_size>& digits, bool answers) {
  // The givens are looked up in the puzzle and not guessed from `digits`, so a cell the reader
  // filled in is never shaded as a given.
  const CrossnumberPuzzle& p = crossnumber_puzzle();
  for (int r = 0; r < crossnumber_size; ++r) {
    for (int c = 0; c < crossnumber_size; ++c) {
      double sx = x + c * side, sy = y + r * side;
      bool given = p.given[r][c];
      page.box(sx, sy, side, side, given ? given_grey : -1, line_width);
      // A 0 is a blank cell and prints nothing. The font still tells givens from the rest among
      // the solutions, though the mark there is the same for all.
      if (digits[r][c] != 0)
        page.text(sx + side / 2, sy + side * 0.7, std::to_string(digits[r][c]),
                  given ? SheetFont::sans_bold : SheetFont::sans, side * 0.5, SheetAlign::centre,
                  answers ? "answer" : given ? "given" : "entry");
    }
    page.text(x + side * crossnumber_size + side * 0.25, y + r * side + side * 0.65,
              "= " + std::to_string(p.row_totals[r]), SheetFont::sans, side * 0.38);
  }
  for (int c = 0; c < crossnumber_size; ++c)
    page.text(x + c * side + side / 2, y + crossnumber_size * side + side * 0.55, std::to_string(p.column_totals[c]),
              SheetFont::sans, side * 0.38, SheetAlign::centre);
  // The frame encloses the cells only; the totals stay outside it.
  page.box(x, y, side * crossnumber_size, side * crossnumber_size, -1, frame_width);
}

void crossnumber_page(Sheet& sheet, const PuzzleEntries& entries) {
  const PaperSize& paper = sheet.paper;
  const CrossnumberPuzzle& p = crossnumber_puzzle();
  SheetPage& out = sheet.pages.emplace_back();
  PageBuilder page{out.items};
  double top = heading(page, paper, p.title + " \xE2\x80\x94 " + p.subtitle, name_and_date()) + 40;
  constexpr double side = 54;
  // The grid is moved half a square to the left to make room for the row totals. On Letter it
  // starts at (612 - 270) / 2 - 27 = 144.
  double x = (paper.width - side * crossnumber_size) / 2 - side / 2;
  crossnumber_grid(page, x, top, side, entries.digits, false);
  // The extra square's height is the strip that holds the column totals: 142 + 54 * 6 + 30 = 496.
  double y = top + side * (crossnumber_size + 1) + 30;
  for (const std::string& line : p.instructions) {
    page.text(paper.width / 2, y, line, SheetFont::sans, 10.5, SheetAlign::centre);
    y += 16;
  }
  page.text(paper.width / 2, y + 14, p.notice, SheetFont::sans, 9, SheetAlign::centre);
}

void solutions_page(Sheet& sheet) {
  const PaperSize& paper = sheet.paper;
  SheetPage& out = sheet.pages.emplace_back();
  PageBuilder page{out.items};
  double top = heading(page, paper, "Solutions", name_and_date()) + 30;
  // Small squares let both solutions fit on one page: the crossword is 256 points wide and 144
  // high.
  constexpr double side = 16;
  double x = (paper.width - side * crossword_columns) / 2;
  page.text(x, top, std::string(crossword_title), SheetFont::sans_bold, 11);
  crossword_grid(page, x, top + 10, side, crossword_puzzle().solution, "answer");
  // The caption of the second grid has its baseline 40 points below the first, at 132 + 10 + 144 +
  // 40 = 326.
  double y = top + 10 + side * crossword_rows + 40;
  const CrossnumberPuzzle& p = crossnumber_puzzle();
  constexpr double small = 20;
  double nx = (paper.width - small * crossnumber_size) / 2;
  page.text(nx, y, p.title, SheetFont::sans_bold, 11);
  crossnumber_grid(page, nx, y + 10, small, p.solution, true);
}

const char* font_family(SheetFont font) { return font == SheetFont::mono ? "DejaVu Sans Mono" : "DejaVu Sans"; }

// Going character by character keeps the '&' of an inserted entity from being escaped again.
// Quotes are replaced too, and the bytes of longer UTF-8 characters pass through unchanged.
std::string xml_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Rounds to two places and drops what is not needed: 595.276 gives "595.28", 0.8 gives "0.8" and
// 16 gives "16". The zeros stop at the point, so 100.00 becomes "100" and not "1".
std::string number(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string svg_item(const SheetItem& item) {
  switch (item.kind) {
    case SheetItem::box: {
      // SVG takes the grey as percentages, so 0.85 becomes 85% in all three colours. A negative
      // fill has to be written as "none", because a shape without a fill attribute is painted
      // black.
      std::string fill = item.fill < 0 ? "none" : "rgb(" + number(item.fill * 100) + "%," + number(item.fill * 100) +
                                                      "%," + number(item.fill * 100) + "%)";
      return "<rect x=\"" + number(item.x) + "\" y=\"" + number(item.y) + "\" width=\"" + number(item.width) +
             "\" height=\"" + number(item.height) + "\" fill=\"" + fill + "\"" +
             (item.stroke > 0 ? " stroke=\"black\" stroke-width=\"" + number(item.stroke) + "\"" : "") + "/>\n";
    }
    case SheetItem::line:
      return "<line x1=\"" + number(item.x) + "\" y1=\"" + number(item.y) + "\" x2=\"" + number(item.x + item.width) +
             "\" y2=\"" + number(item.y + item.height) + "\" stroke=\"black\" stroke-width=\"" + number(item.stroke) +
             "\"/>\n";
    // Texts leave the switch and are built below, where the alignment is turned into an anchor.
    // SVG then does the shifting that the PDF drawing works out from the text's advance.
    case SheetItem::words:
      break;
  }
  const char* anchor = item.align == SheetAlign::left ? "start" : item.align == SheetAlign::centre ? "middle" : "end";
  return "<text x=\"" + number(item.x) + "\" y=\"" + number(item.y) + "\" font-family=\"" + font_family(item.font) +
         "\" font-size=\"" + number(item.size) + "\"" + (item.font == SheetFont::sans_bold ? " font-weight=\"bold\"" : "") +
         " text-anchor=\"" + anchor + "\"" + (item.mark.empty() ? "" : " class=\"" + item.mark + "\"") + ">" +
         xml_text(item.text) + "</text>\n";
}

}  // namespace

Sheet lay_out_sheet(const PuzzleEntries& entries, const PaperSize& paper) {
  Sheet sheet;
  // Set before the pages are made, since the page functions read the paper from the sheet.
  sheet.paper = paper;
  sheet.title = std::string(crossword_title) + " and " + crossnumber_puzzle().title + ": " + std::string(magazine_name);
  // The order of these calls fixes the page indexes: 0 for the crossword, 1 for the crossnumber
  // and 2 for the solutions.
  crossword_page(sheet, entries);
  crossnumber_page(sheet, entries);
  solutions_page(sheet);
  return sheet;
}

// `page` counts from 0 and must be less than the number of pages, as it is not checked. The view
// box has the paper's size in points, so the items' coordinates are used unscaled. The white
// rectangle comes first because an SVG has no background of its own.
std::string sheet_page_svg(const Sheet& sheet, size_t page) {
  const PaperSize& paper = sheet.paper;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    number(paper.width) + "pt\" height=\"" + number(paper.height) + "pt\" viewBox=\"0 0 " +
                    number(paper.width) + " " + number(paper.height) + "\">\n<title>" + xml_text(sheet.title) +
                    "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (const SheetItem& item : sheet.pages[page].items) out += svg_item(item);
  return out + "</svg>\n";
}

// One text to a line in drawing order, so a grid's numbers and letters come out mixed, row by row.
// The same limit on `page` holds here.
std::string sheet_page_texts(const Sheet& sheet, size_t page) {
  std::string out;
  for (const SheetItem& item : sheet.pages[page].items)
    if (item.kind == SheetItem::words) out += item.text + "\n";
  return out;
}
