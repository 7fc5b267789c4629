#include "support/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Reads the opened file into `picture`, with `image` and `rows` as the buffer of the whole image and its rows; false
// when libpng gives up on it. Only libpng's own structures are local here, so that nothing of ours is left half-made
// by its jump back.
bool read_png_stream(FILE* file, PngPicture& picture, std::vector<png_byte>& image, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.palette_image = png_get_valid(png, info, PNG_INFO_PLTE) != 0 && png_get_channels(png, info) == 1 &&
                          png_get_bit_depth(png, info) == 8;
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) != 0) {
    for (int i = 0; i < count; ++i) picture.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
  }
  if (!picture.palette_image) {
    // Any other kind of image as 8-bit RGB: palettes and grey expanded, 16 bits cut to 8, alpha left out.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  image.resize(row_bytes * height);
  for (size_t y = 0; y < height; ++y) rows.push_back(&image[y * row_bytes]);
  png_read_image(png, rows.data());
  picture.colours.reserve(width * height);
  if (picture.palette_image) picture.pixels.resize(width * height);
  for (size_t y = 0; y < height; ++y) {
    const png_byte* row = rows[y];
    for (size_t x = 0; x < width; ++x) {
      if (!picture.palette_image) {
        picture.colours.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        continue;
      }
      picture.pixels[y * width + x] = row[x];
      picture.colours.push_back(row[x] < picture.palette.size() ? picture.palette[row[x]] : PngColour{0, 0, 0});
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PngPicture read_png_file(const std::filesystem::path& path) {
  PngPicture picture;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return picture;
  std::vector<png_byte> image;
  std::vector<png_bytep> rows;
  picture.whole = read_png_stream(file, picture, image, rows);
  std::fclose(file);
  return picture;
}
