// PNG files read back by the tests, through libpng: the pictures the programs write, screenshots, and whether a
// file is whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct PngColour {
  uint8_t red, green, blue;
};

// A PNG file as read. `whole` when it opened and read to its end, every row and the closing chunk. `colours` holds
// every pixel's colour, row by row, whatever the kind of image (8 bits a component, alpha left out). For an image of
// one channel of 8-bit palette indices (`palette_image`, as the programs write their pictures) `pixels` holds the
// indices too, the colour numbers; `palette` holds the palette of any image that has one.
struct PngPicture {
  bool whole = false;
  bool palette_image = false;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<PngColour> palette;
  std::vector<PngColour> colours;
};

PngPicture read_png_file(const std::filesystem::path& path);
