// The clue box: the two clue tables of a visit, and the operations that step
// through them and show the current clue.
#include "crossword/crossword_clues.h"

#include "display/font.h"

const std::array<ClueText, across_count> across_clue_texts = {{
    {1, "Yellow ride to school"},
    {4, "Teenage complexion complaint"},
    {7, "Hair colour from a bottle"},
    {10, "Long ___ (once upon a time)"},
    {13, "Volcanic fallout"},
    {14, "Pair of performers"},
    {15, "Hungry tabby's request"},
    {16, "At this very moment"},
    {17, "Scoff at"},
    {19, "Drizzle maple syrup on, say"},
    {21, "Greed or gluttony"},
    {22, "Throw off the tracks"},
    {26, "Word on half a towel set"},
    {27, "Silent yeses"},
    {28, "Hit the slopes at Whistler"},
    {30, "Spanish afternoon snooze"},
    {32, "Short flight"},
    {34, "Threading a worm on the hook"},
    {36, "Six-string campfire pal"},
    {39, "Church-supper coffee maker"},
    {40, "Domesticated"},
    {41, "Plead on bended knee"},
    {42, "Victorian ___"},
    {43, "Booking for a band"},
    {44, "Place to get into hot water?"},
    {45, "Fit together, as gears"},
    {46, "Canvas for a sunset"},
}};

// Down 24 ends in a space; the smiling face follows it when the table is filled.
const std::array<ClueText, down_count> down_clue_texts = {{
    {1, "Naughty"},
    {2, "Puts to work"},
    {3, "Losing size when washed"},
    {4, "Use a plus sign"},
    {5, "Given a signal, as an actor"},
    {6, "A toddler's favourite reply"},
    {7, "Stop, formally"},
    {8, "Cry after a stubbed toe"},
    {9, "Mom to a lamb"},
    {10, "Cures for poisons"},
    {11, "Takes a turn"},
    {12, "Possess"},
    {18, "All the rage"},
    {20, "Sentence ender north of 49"},
    {23, "Real head-scratcher"},
    {24, "Fish fry to come? "},
    {25, "Plugs between periods"},
    {28, "Flowing Indian garment"},
    {29, "\"Tag, you're ___!\""},
    {30, "Piece of cake"},
    {31, "Forever, seemingly"},
    {32, "Greeting with a wave"},
    {33, "Banff or Jasper, e.g."},
    {34, "Rub the wrong way"},
    {35, "\"Every dog has ___ day\""},
    {37, "\"Yuck!\""},
    {38, "Beam of light"},
    {41, "Exist"},
}};

namespace {

constexpr int smiling_face = 1;
constexpr int smiling_clue_index = 16;  // down 24

const ClueEntry& current_clue(const ClueState& clues) {
  if (clues.direction == Direction::across) return clues.across_clues[clues.across_index - 1];
  return clues.down_clues[clues.down_index - 1];
}

}  // namespace

void fill_clue_tables(ClueState& clues) {
  clues.across_clues.clear();
  clues.down_clues.clear();
  for (const ClueText& clue : across_clue_texts) clues.across_clues.push_back({clue.number, std::string(clue.text)});
  for (const ClueText& clue : down_clue_texts) clues.down_clues.push_back({clue.number, std::string(clue.text)});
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
  set_text_colour(d, clue_box_colour);
  move_text_cursor(d, 13, clue_box_column);
  if (clues.direction == Direction::across) {
    print_text(d, clue_box_across_caption);
    set_text_colour(d, clue_colour);
  } else {
    print_text(d, clue_box_down_caption);
    set_text_colour(d, clue_colour);
    if (clues.down_not_yet_shown) {
      clues.down_index = 1;
      clues.down_not_yet_shown = false;
    }
  }
  show_clue(d, clues);
  set_text_colour(d, clue_colour);
}

void toggle_direction(DisplayState& d, ClueState& clues) {
  clues.direction = clues.direction == Direction::across ? Direction::down : Direction::across;
  show_direction(d, clues);
}
