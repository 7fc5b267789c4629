/*
 * Saves the screen as a PNG image and a JSON description of the same display state. write_picture
 * checks the name, builds both in memory and only then hands them over to be written together. The
 * image keeps the screen's colour numbers as palette indexes, so no pixel is converted to RGB.
 */
#include "host/common/picture.h"

#include <png.h>

#include <cstdio>
#include <sstream>

#include "display/display.h"
#include "display/display_host.h"
#include "display/font.h"
#include "host/common/quoting.h"
#include "host/common/screen_colours.h"
#include "host/common/whole_file.h"

namespace {

// libpng calls this for each piece of output; the pointer it gets back is the string handed to
// png_set_write_fn.
void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

}  // namespace

// `pixels` must hold width * height bytes, row after row, each a colour number from 0 to 15. The
// image is appended to `out`, so it should come in empty, and after a failure it may hold part of
// an image.
bool encode_png(const std::vector<uint8_t>& pixels, int width, int height, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call jumps back here, so this must stand before the calls that
  // write. Both structures are then freed, or just the first when the second was not made.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &out, append_png_bytes, flush_nothing);
  // Eight bits a pixel, though 16 colours need four, let each row go to libpng as it lies in
  // `pixels`, without packing.
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int c = 0; c < 16; ++c) palette_rgb(c, palette[c].red, palette[c].green, palette[c].blue);
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  // Row y starts at y * width: with a width of 640, row 2 starts at byte 1280.
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&pixels[y * width]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}


std::string picture_json(const DisplayState& d) {
  std::ostringstream out;
  out << "{\n  \"mode\": " << screen_mode(d) << ",\n  \"text_row\": " << text_cursor_row(d)
      << ",\n  \"text_column\": " << text_cursor_column(d) << ",\n  \"text_colour\": " << text_colour(d)
      << ",\n  \"shift_state\": " << shift_state(d);
  // Other modes get neither "lines" nor "attributes", so a reader of the JSON must look at "mode"
  // first.
  if (screen_mode(d) == text_mode) {
    out << ",\n  \"lines\": [";
    for (int row = 0; row < text_mode_rows; ++row) {
      std::string bytes;
      for (int column = 0; column < text_columns; ++column)
        bytes.push_back(static_cast<char>(screen_cells(d)[row * text_columns + column].character));
      // The comma goes before each row but the first, as JSON allows none after the last. The row
      // is turned from code page 437 into UTF-8 before it is quoted.
      out << (row ? ",\n    " : "\n    ") << json_string(utf8_from_cp437(bytes));
    }
    out << "\n  ],\n  \"attributes\": [";
    for (int row = 0; row < text_mode_rows; ++row) {
      out << (row ? ",\n    [" : "\n    [");
      for (int column = 0; column < text_columns; ++column)
        out << (column ? "," : "") << int(screen_cells(d)[row * text_columns + column].attribute);
      out << "]";
    }
    out << "\n  ]";
  }
  out << "\n}\n";
  return out.str();
}

bool write_picture(const DisplayState& d, const std::string& dir, const std::string& name, std::string& error) {
  // Checked before any work, since the name becomes part of two file names.
  if (!valid_picture_name(name)) {
    error = "not a plain picture name: " + quoted_input(name);
    return false;
  }
  int width = 0, height = 0;
  std::vector<uint8_t> pixels = screen_colour_numbers(d, width, height);
  std::string png;
  if (!encode_png(pixels, width, height, png)) {
    error = "cannot encode " + name + ".png";
    return false;
  }
  // Both files whole or neither changed: a failure leaves no cut-off or empty picture behind, and no picture
  // beside the description of another.
  std::string json = picture_json(d);
  // The name "end" gives end.png and end.json in `dir`.
  return write_whole_files(dir, {{name + ".png", png}, {name + ".json", json}}, error);
}
