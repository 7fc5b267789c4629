/*
 * Draws a laid-out sheet into a PDF held in memory, and picks a paper size from the system's
 * setting. Each page's items are drawn in list order, so a later item covers an earlier one, and
 * cairo hands the finished bytes to a callback that appends them to the caller's string. Errors
 * are not checked call by call: cairo remembers the first one, and it is read once at the end.
 */
#include "host/puzzles/puzzle_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <paper.h>

#include <cmath>
#include <cstdlib>

namespace {

// `closure` is the output string, which must outlive the surface, since cairo may still deliver
// bytes while the surface is being finished.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void draw_text(cairo_t* cr, const SheetItem& item) {
  const char* family = item.font == SheetFont::mono ? "DejaVu Sans Mono" : "DejaVu Sans";
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                         item.font == SheetFont::sans_bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, item.size);
  double x = item.x;
  if (item.align != SheetAlign::left) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, item.text.c_str(), &extents);
    // Uses the advance, not the width of the ink, so spaces at the ends count. A centred text with
    // an advance of 40 at x = 300 starts at 280.
    x -= item.align == SheetAlign::centre ? extents.x_advance / 2 : extents.x_advance;
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, item.y);
  cairo_show_text(cr, item.text.c_str());
}

void draw_item(cairo_t* cr, const SheetItem& item) {
  switch (item.kind) {
    case SheetItem::box:
      cairo_rectangle(cr, item.x, item.y, item.width, item.height);
      // A negative fill means none. When an outline follows, the path must survive the fill, which
      // cairo_fill would clear.
      if (item.fill >= 0) {
        cairo_set_source_rgb(cr, item.fill, item.fill, item.fill);
        if (item.stroke > 0) cairo_fill_preserve(cr);
        else cairo_fill(cr);
      }
      if (item.stroke > 0) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, item.stroke);
        cairo_stroke(cr);
      }
      // Drops the rectangle if it was neither filled nor stroked; otherwise it would join the next
      // item's path.
      cairo_new_path(cr);
      break;
    case SheetItem::line:
      cairo_move_to(cr, item.x, item.y);
      cairo_line_to(cr, item.x + item.width, item.y + item.height);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, item.stroke);
      cairo_stroke(cr);
      break;
    case SheetItem::words:
      draw_text(cr, item);
      break;
  }
}

}  // namespace

bool sheet_pdf(const Sheet& sheet, std::string& out, std::string& error) {
  out.clear();
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(append_bytes, &out, sheet.paper.width, sheet.paper.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, sheet.title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "torval-quine");
  // The same run gives the same file: the document is dated by the issue, not by the clock.
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "1995-02-06T00:00:00Z");
  cairo_t* cr = cairo_create(surface);
  for (const SheetPage& page : sheet.pages) {
    for (const SheetItem& item : page.items) draw_item(cr, item);
    cairo_show_page(cr);
  }
  // Read while the context still exists, as its error is gone once it is destroyed.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing writes out the rest of the document, so `out` is complete only after this, and a
  // failure in that last part shows in the surface's status alone.
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot make the puzzles' PDF: ") + cairo_status_to_string(status);
    // Leaves no partial document for a caller to write by mistake.
    out.clear();
    return false;
  }
  return true;
}

PaperSize system_paper() {
  paperinit();
  char* name = systempapername();  // the library's own copy, ours to free
  const struct paper* info = name != nullptr ? paperinfo(name) : nullptr;
  // The width is compared within a point, since sizes may be rounded; Legal, as wide as Letter but
  // longer, matches too. An unknown paper leaves `info` null and gives A4. The lookup must be over
  // before paperdone closes the library.
  bool letter_width = info != nullptr && std::fabs(paperpswidth(info) - letter_paper().width) < 1;
  std::free(name);
  paperdone();
  return letter_width ? letter_paper() : a4_paper();
}
