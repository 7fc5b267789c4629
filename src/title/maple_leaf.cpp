#include "title/maple_leaf.h"

const char* const large_leaf_macro[10] = {"", "", "", "", "", "", "", "", "", ""};
const char* const small_leaf_macro[10] = {"", "", "", "", "", "", "", "", "", ""};

std::string joined_leaf_macro(const char* const (&pieces)[10]) {
  std::string joined;
  for (const char* piece : pieces) joined += piece;
  return joined;
}

void draw_maple_leaf(DisplayState&, LeafVariables&) {}
