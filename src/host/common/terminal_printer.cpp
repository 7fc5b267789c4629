/*
 * Builds the text screen as one UTF-8 string, row by row, and writes it either to a given stdio
 * stream or through the checked standard output. Both printers ask for colours only when their
 * output is a terminal, so a file or pipe gets plain text.
 */
#include "host/common/terminal_printer.h"

#include <unistd.h>

#include "display/display_host.h"
#include "display/font.h"
#include "host/common/standard_output.h"

namespace {

// ANSI colour numbers of the sixteen colours (the two palettes order red and blue differently).
const int ansi_of_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string text_screen_lines(const DisplayState& d, bool colours) {
  std::string out;
  for (int row = 0; row < text_mode_rows; ++row) {
    // No attribute equals -1, so each row's first cell sets its colours anew after the reset that
    // ended the row before.
    int last_attribute = -1;
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = screen_cells(d)[row * text_columns + column];
      if (colours && cell.attribute != last_attribute) {
        int ink = attribute_foreground(cell.attribute), paper = attribute_background(cell.attribute);
        // The leading 0 clears a blink left by the previous cell. Ink 12 on paper 1 gives 90 + 1
        // and 40 + 4, so the codes are 0;91;44.
        out += "\x1b[0;" + std::to_string(ink >= 8 ? 90 + ansi_of_colour[ink - 8] : 30 + ansi_of_colour[ink]) + ";" +
               std::to_string(40 + ansi_of_colour[paper]) + (attribute_blinks(cell.attribute) ? ";5m" : "m");
        last_attribute = cell.attribute;
      }
      out += utf8_from_cp437(std::string(1, static_cast<char>(cell.character)));
    }
    if (colours) out += "\x1b[0m";
    out += "\n";
  }
  return out;
}

void print_text_screen(const DisplayState& d, FILE* out) {
  std::string text = text_screen_lines(d, isatty(fileno(out)) != 0);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

bool print_text_screen_checked(const DisplayState& d, std::string& error) {
  return write_standard_output(text_screen_lines(d, isatty(STDOUT_FILENO) != 0), error);
}
