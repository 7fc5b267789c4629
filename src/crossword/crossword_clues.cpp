// The clue box: the two clue tables of a visit, and the operations that step
// through them and show the current clue.
#include "crossword/crossword_clues.h"

#include "display/font.h"

const std::array<ClueEntry, across_count> across_clue_texts = {{
    {1, "Yellow ride to school"},
    {4, "Teenage complexion complaint"},
    {7, "Hair colour from a bottle"},
    {10, "Long ___ (way back when)"},
    {13, "What's left of the campfire"},
    {14, "Pair of performers"},
    {15, "Cat's request for supper"},
    {16, "At this very moment"},
    {17, "Mock or make fun of"},
    {19, "Add maple syrup to, say"},
    {21, "Wicked deed"},
    {22, "Throw off the tracks"},
    {26, "Not hers"},
    {27, "Silent yeses"},
    {28, "Hit the slopes at Whistler"},
    {30, "Afternoon nap in Spain"},
    {32, "Bunny's move"},
    {34, "Putting a worm on the hook"},
    {36, "Six-string campfire pal"},
    {39, "Big coffee pot at a bazaar"},
    {40, "Not wild"},
    {41, "Plead, like a puppy"},
    {42, "Span of history"},
    {43, "Band's booking"},
    {44, "Place for a mud bath"},
    {45, "Net fabric"},
    {46, "Blue up above on a fine day"},
}};

// Down 24 ends in a space; the smiling face follows it when the table is filled.
const std::array<ClueEntry, down_count> down_clue_texts = {{
    {1, "Naughty"},
    {2, "Puts to work"},
    {3, "Getting smaller in the wash"},
    {4, "Tot up"},
    {5, "Given a signal, as an actor"},
    {6, "Yes's opposite"},
    {7, "Cease, in legal papers"},
    {8, "Alley cat's cry"},
    {9, "Mother sheep"},
    {10, "Cures for poisons"},
    {11, "Takes a turn"},
    {12, "Possess"},
    {18, "Not out"},
    {20, "Canadian's sentence ender"},
    {23, "Baffling puzzle"},
    {24, "Fishy little eggs "},
    {25, "Commercials"},
    {28, "Flowing Indian garment"},
    {29, "Player who chases in tag"},
    {30, "Cold ___ (chilly spell)"},
    {31, "A very long time"},
    {32, "Friendly greeting"},
    {33, "Banff or Jasper, for one"},
    {34, "Pest at the cottage"},
    {35, "Belonging to it"},
    {37, "Cry of disgust"},
    {38, "Beam of sunshine"},
    {41, "Exist"},
}};

const std::string clue_box_across_caption = cp437("╔══╦════════╡Across╞═════════════╗  ");
const std::string clue_box_down_caption = cp437("╔══╦═════════╡Down╞══════════════╗  ");
const std::string clue_box_middle = cp437("║  ║                             ║  ");
const std::string clue_box_bottom = cp437("╚══╩═════════════════════════════╝  ");

namespace {

constexpr int smiling_face = 1;
constexpr int smiling_clue_index = 16;  // down 24

const ClueEntry& current_clue(const ClueState& clues) {
  if (clues.direction == Direction::across) return clues.across_clues[clues.across_index - 1];
  return clues.down_clues[clues.down_index - 1];
}

}  // namespace

void fill_clue_tables(ClueState& clues) {
  clues.across_clues.assign(across_clue_texts.begin(), across_clue_texts.end());
  clues.down_clues.assign(down_clue_texts.begin(), down_clue_texts.end());
  clues.down_clues[smiling_clue_index - 1].text += static_cast<char>(smiling_face);
}

void release_clue_tables(ClueState& clues) {
  clues.across_clues = {};
  clues.down_clues = {};
}

void show_clue(DisplayState& d, const ClueState& clues) {
  const ClueEntry& clue = current_clue(clues);
  move_text_cursor(d, 14, 46);
  print_text(d, "  ");
  move_text_cursor(d, 14, 49);
  print_text(d, std::string(29, ' '));
  move_text_cursor(d, 14, 46);
  print_number(d, "##", clue.number);
  move_text_cursor(d, 14, 49);
  print_text(d, clue.text);
}

void next_clue(DisplayState& d, ClueState& clues) {
  if (clues.direction == Direction::across) {
    clues.across_index = clues.across_index == across_count ? 1 : clues.across_index + 1;
  } else {
    clues.down_index = clues.down_index == down_count ? 1 : clues.down_index + 1;
  }
  show_clue(d, clues);
}

void previous_clue(DisplayState& d, ClueState& clues) {
  if (clues.direction == Direction::across) {
    clues.across_index = clues.across_index == 1 ? across_count : clues.across_index - 1;
  } else {
    clues.down_index = clues.down_index == 1 ? down_count : clues.down_index - 1;
  }
  show_clue(d, clues);
}

void show_direction(DisplayState& d, ClueState& clues) {
  set_text_colour(d, 2);
  move_text_cursor(d, 13, clue_box_column);
  if (clues.direction == Direction::across) {
    print_text(d, clue_box_across_caption);
    set_text_colour(d, 14);
  } else {
    print_text(d, clue_box_down_caption);
    set_text_colour(d, 14);
    if (clues.down_not_yet_shown) {
      clues.down_index = 1;
      clues.down_not_yet_shown = false;
    }
  }
  show_clue(d, clues);
  set_text_colour(d, 14);
}

void toggle_direction(DisplayState& d, ClueState& clues) {
  clues.direction = clues.direction == Direction::across ? Direction::down : Direction::across;
  show_direction(d, clues);
}
