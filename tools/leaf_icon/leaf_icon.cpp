// leaf_icon SIZE OUT.png: the small maple leaf of the masthead as a square icon of SIZE x SIZE pixels, the leaf
// in the flag's red on a transparent background.
//
// The display layer draws the leaf's macro once, at the largest macro scale that fits the graphics screen, so
// that every icon is reduced from a drawing several times its size rather than enlarged from the masthead's
// 34 x 46 pixels. The strokes of one or two pixels that the outline leaves outside the filled leaf (the crossed
// ends above the top lobe's point) are taken away, and the filled shape is reduced by averaging over areas:
// each icon pixel's opacity is the share of its area that the leaf covers.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "host/common/screen_colours.h"
#include "title/maple_leaf.h"

namespace {

constexpr int leaf_colour = 4;
constexpr int smallest_size = 8;
constexpr int largest_size = 1024;
constexpr int largest_scale = 255;

// A drawing of the leaf cut to its bounding box: true where the leaf is.
struct LeafShape {
  int width = 0, height = 0;
  std::vector<uint8_t> inside;
  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && inside[static_cast<size_t>(y) * width + x] != 0;
  }
};

// Draws the leaf at `scale` with the tip of its top lobe near the top centre of the graphics screen; false when
// nothing of it is drawn or it reaches the screen's edge (cut off, or its fill ran out of the outline).
bool draw_leaf(int scale, LeafShape& leaf) {
  DisplayHandle display = make_display();
  DisplayState& d = *display;
  set_error_skipping(d, true);
  try {
    set_screen_mode(d, graphics_mode);
    draw_small_leaf(d, at(screen_width / 2, 2), scale);
  } catch (const RunStopped&) {
    return false;
  }
  int left = screen_width, top = screen_height, right = -1, bottom = -1;
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x)
      if (screen_pixels(d)[y * screen_width + x] == leaf_colour) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
  if (right < 0 || left == 0 || top == 0 || right == screen_width - 1 || bottom == screen_height - 1) return false;
  leaf.width = right - left + 1;
  leaf.height = bottom - top + 1;
  leaf.inside.assign(static_cast<size_t>(leaf.width) * leaf.height, 0);
  for (int y = 0; y < leaf.height; ++y)
    for (int x = 0; x < leaf.width; ++x)
      leaf.inside[static_cast<size_t>(y) * leaf.width + x] =
          screen_pixels(d)[(top + y) * screen_width + left + x] == leaf_colour;
  return true;
}

// Takes away every part of the shape narrower than three pixels (an erosion by a 3 x 3 square, then a
// dilation by it), and cuts the result to its bounding box again.
LeafShape without_thin_strokes(const LeafShape& leaf) {
  auto all_around = [](const LeafShape& s, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!s.at(x + dx, y + dy)) return false;
    return true;
  };
  auto any_around = [](const LeafShape& s, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (s.at(x + dx, y + dy)) return true;
    return false;
  };
  LeafShape eroded = leaf, opened = leaf;
  for (int y = 0; y < leaf.height; ++y)
    for (int x = 0; x < leaf.width; ++x)
      eroded.inside[static_cast<size_t>(y) * leaf.width + x] = all_around(leaf, x, y);
  int left = leaf.width, top = leaf.height, right = -1, bottom = -1;
  for (int y = 0; y < leaf.height; ++y)
    for (int x = 0; x < leaf.width; ++x) {
      bool in = any_around(eroded, x, y);
      opened.inside[static_cast<size_t>(y) * leaf.width + x] = in;
      if (in) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
  LeafShape cut;
  if (right < 0) return cut;
  cut.width = right - left + 1;
  cut.height = bottom - top + 1;
  cut.inside.assign(static_cast<size_t>(cut.width) * cut.height, 0);
  for (int y = 0; y < cut.height; ++y)
    for (int x = 0; x < cut.width; ++x)
      cut.inside[static_cast<size_t>(y) * cut.width + x] = opened.at(left + x, top + y);
  return cut;
}

// The largest drawing of the leaf that the screen holds.
bool largest_leaf(LeafShape& leaf) {
  for (int scale = largest_scale; scale >= 1; --scale)
    if (draw_leaf(scale, leaf)) return true;
  return false;
}

// The overlap of source pixels with each of `count` target pixels along one axis, where `length` source pixels
// starting at `first` (which may be negative: padding) span the targets: weights[i] lists (source, share).
std::vector<std::vector<std::pair<int, double>>> area_weights(int count, double first, double length) {
  std::vector<std::vector<std::pair<int, double>>> weights(count);
  double span = length / count;
  for (int i = 0; i < count; ++i) {
    double from = first + i * span, to = from + span;
    for (int s = static_cast<int>(std::floor(from)); s < to; ++s) {
      double share = std::min<double>(to, s + 1) - std::max<double>(from, s);
      if (share > 0) weights[i].push_back({s, share / span});
    }
  }
  return weights;
}

bool write_rgba_png(const std::string& path, int size, const std::vector<uint8_t>& rgba, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: leaf_icon SIZE OUT.png  (SIZE in pixels, 8 to 1024)";
  if (argc != 3) {
    std::fprintf(stderr, "%s\n", usage);
    return 2;
  }
  char* end = nullptr;
  long size = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || size < smallest_size || size > largest_size) {
    std::fprintf(stderr, "leaf_icon: bad size '%s'\n%s\n", argv[1], usage);
    return 2;
  }
  int side = static_cast<int>(size);
  LeafShape drawn;
  if (!largest_leaf(drawn)) {
    std::fprintf(stderr, "leaf_icon: the leaf's macro draws nothing\n");
    return 1;
  }
  LeafShape leaf = without_thin_strokes(drawn);
  if (leaf.width == 0) {
    std::fprintf(stderr, "leaf_icon: the leaf's macro draws no filled shape\n");
    return 1;
  }

  // The leaf's longer side spans the square less a margin of one sixteenth of the side all round; the shorter
  // side is centred, the source padded on both sides with empty pixels.
  int margin = side / 16, room = side - 2 * margin;
  double longer = std::max(leaf.width, leaf.height);
  auto across = area_weights(room, (leaf.width - longer) / 2, longer);
  auto down = area_weights(room, (leaf.height - longer) / 2, longer);

  uint8_t red, green, blue;
  palette_rgb(leaf_colour, red, green, blue);
  std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, 0);
  for (int y = 0; y < room; ++y)
    for (int x = 0; x < room; ++x) {
      double covered = 0;
      for (auto [sy, wy] : down[y])
        for (auto [sx, wx] : across[x])
          if (leaf.at(sx, sy)) covered += wx * wy;
      long alpha = std::lround(covered * 255);
      if (alpha <= 0) continue;
      uint8_t* p = &rgba[(static_cast<size_t>(margin + y) * side + margin + x) * 4];
      p[0] = red, p[1] = green, p[2] = blue, p[3] = static_cast<uint8_t>(std::min(alpha, 255L));
    }
  std::string error;
  if (!write_rgba_png(argv[2], side, rgba, error)) {
    std::fprintf(stderr, "leaf_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
