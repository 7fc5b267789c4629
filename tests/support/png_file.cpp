#include "support/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// Reads the opened file into `picture`, and `row` as the buffer of one row; false when libpng gives up on it. Only
// libpng's own structures are local here, so that nothing of ours is left half-made by its jump back.
bool read_png_stream(FILE* file, PngPicture& picture, std::vector<png_byte>& row) {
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
  row.resize(png_get_rowbytes(png, info));
  const size_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (picture.palette_image) picture.pixels.resize(width * height);
  for (size_t y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    if (picture.palette_image) std::memcpy(&picture.pixels[y * width], row.data(), width);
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
  std::vector<png_byte> row;
  picture.whole = read_png_stream(file, picture, row);
  std::fclose(file);
  return picture;
}
