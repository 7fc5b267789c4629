// The crossword's clue tables and the three-line clue box that shows one
// clue at a time.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "display/font.h"

constexpr int across_count = 27;
constexpr int down_count = 28;

struct ClueEntry {
  int number = 0;
  std::string text;
};

// A clue of the stored tables.
struct ClueText {
  int number;
  std::string_view text;
};

enum class Direction { across, down };

// One visit's clues: the two tables (index 1 is element 0) and which clue the box shows.
struct ClueState {
  std::vector<ClueEntry> across_clues;
  std::vector<ClueEntry> down_clues;
  Direction direction = Direction::across;
  int across_index = 1;
  int down_index = 0;  // 0: no down clue chosen yet
  bool down_not_yet_shown = true;
};

// The stored texts of the two tables, as the tables are filled from them.
extern const std::array<ClueText, across_count> across_clue_texts;
extern const std::array<ClueText, down_count> down_clue_texts;

// The clue box at text column 45, rows 13-15: its lines in green, the clue in yellow.
constexpr int clue_box_column = 45;
constexpr int clue_box_colour = 2, clue_colour = 14;
inline constexpr std::string_view clue_box_across_caption = "╔══╦════════╡Across╞═════════════╗  "_cp437;
inline constexpr std::string_view clue_box_down_caption = "╔══╦═════════╡Down╞══════════════╗  "_cp437;
inline constexpr std::string_view clue_box_middle = "║  ║                             ║  "_cp437;
inline constexpr std::string_view clue_box_bottom = "╚══╩═════════════════════════════╝  "_cp437;

void fill_clue_tables(ClueState& clues);
void release_clue_tables(ClueState& clues);

void show_clue(DisplayState& d, const ClueState& clues);
void next_clue(DisplayState& d, ClueState& clues);
void previous_clue(DisplayState& d, ClueState& clues);
void toggle_direction(DisplayState& d, ClueState& clues);
void show_direction(DisplayState& d, ClueState& clues);
