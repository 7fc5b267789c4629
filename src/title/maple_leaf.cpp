// The maple-leaf emblem.
#include "title/maple_leaf.h"

// The large leaf, from the tip of the top lobe: one side down to the foot of the stem, the foot, the other side
// back up, and the fill from 40 units below the tip.
const char* const large_leaf_macro[10] = {
    "c4 ta-170 d-30 ta-67 d-15 ta-22 d45",
    "ta-45 u30 ta-180 d-15 ta-247 d30",
    "ta-202 d-30 ta-180 r-20 ta-45 u-30",
    "ta-158 d-15 ta-100 d44 ta-178 d-50",
    "ta L5",
    "ta178 u-50 ta100 d-44 ta158 d15",
    "ta45 u30 ta180 r-20 ta202 d30",
    "ta247 d-30 ta-180 u-15 ta45 d30",
    "ta22 u45 ta67 u-15 ta170 u-30",
    "ta bd40 p4,4",
};

// The small leaf for the flag, with its own scale: filled twice, in the leaf and in its stem.
const char* const small_leaf_macro[10] = {
    "s9 c4 ta-165 d-5 ta-67 d-2 ta-22 d5",
    "ta-45 u4 ta-180 d-2 ta-247 d4",
    "ta-202 d-4 ta-180 r-2 ta-45 u-4",
    "ta-158 d-2 ta-100 d5 ta-175 d-7",
    "ta L2",
    "ta175 u-7 ta100 d-5 ta158 d2",
    "ta45 u4 ta180 r-2 ta202 d4",
    "ta247 d-4 ta-180 u-2 ta45 d4",
    "ta22 u5 ta67 u-2 ta165 u-5",
    "ta bd12 p4,4 bd4 bl1 p4,4",
};

std::string joined_leaf_macro(const char* const (&pieces)[10]) {
  std::string joined;
  for (const char* piece : pieces) joined += piece;
  return joined;
}

void draw_maple_leaf(DisplayState& d, LeafVariables& leaf) {
  plot_point(d, at(leaf.leaf_x, leaf.leaf_y));
  draw_macro(d, "s=" + variable_reference(register_integer_variable(d, &leaf.leaf_scale)));
  std::string leaf_macro = joined_leaf_macro(large_leaf_macro);
  draw_macro(d, leaf_macro);
}

namespace {

// The flag's world window and the leaf's tip in it.
constexpr double flag_world_right = 639, flag_world_bottom = 349;
constexpr double flag_leaf_x = 320, flag_leaf_y = 16;

// The small leaf's macro with its own scale command replaced by one of `scale`.
std::string small_leaf_macro_at_scale(int scale) {
  std::string macro = joined_leaf_macro(small_leaf_macro);
  size_t digits = 0;
  if (!macro.empty() && (macro[0] == 's' || macro[0] == 'S'))
    while (1 + digits < macro.size() && macro[1 + digits] >= '0' && macro[1 + digits] <= '9') ++digits;
  if (digits == 0) return {};
  std::string scaled = "s";
  scaled += std::to_string(scale);
  scaled.append(macro, 1 + digits, std::string::npos);
  return scaled;
}

}  // namespace

void draw_small_leaf(DisplayState& d) {
  set_world_window(d, 0, 0, flag_world_right, flag_world_bottom, true);
  plot_point(d, at(flag_leaf_x, flag_leaf_y));
  draw_macro(d, joined_leaf_macro(small_leaf_macro));
  reset_world_window(d);
}

void draw_small_leaf(DisplayState& d, Point tip, int scale) {
  plot_point(d, tip);
  draw_macro(d, small_leaf_macro_at_scale(scale));
}
