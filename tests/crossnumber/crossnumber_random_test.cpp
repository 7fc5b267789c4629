// Random keys of every kind, with the section left and entered again now and then: after every key the underline
// on the screen sits under a hidden cell, the one the move table leads to, and a digit or blank typed lands on
// that cell. CROSSNUMBER_SEED=n runs another sequence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "crossnumber/crossnumber.h"
#include "crossnumber/crossnumber_probe.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace {

const Moves& moves_from(GridCell cell) {
  for (const Moves& m : move_table)
    if (m.from == cell) return m;
  return move_table[0];
}

std::string describe(const KeyEvent& key) {
  std::ostringstream out;
  switch (key.kind) {
    case KeyKind::character: out << "character " << key.code; break;
    case KeyKind::extended: out << "extended " << key.code; break;
    case KeyKind::keypad: out << "keypad " << key.code; break;
    default: out << "lock or modifier"; break;
  }
  return out.str();
}

// Presses random keys and checks the screen each time the puzzle asks for the next one.
class RandomKeys {
 public:
  RandomKeys(uint32_t seed, int total) : random_(seed), left_(total) {}

  WaitReply at_wait(HostWait& wait) {
    if (wait.answered()) return {};
    check(wait.display());
    if (left_ == 0 || failed_) return {{}, true};
    KeyEvent key = next_key();
    last_key_ = describe(key);
    expect(key);
    --left_;
    ++pressed_;
    return {{key}, false};
  }

  // The frame entered the section again.
  void entered() {
    cell_ = {1, 2};
    showing_solution_ = false;
    ++visits_;
  }
  bool failed() const { return failed_; }
  int visits() const { return visits_; }

 private:
  KeyEvent next_key() {
    std::uniform_int_distribution<int> kind(0, 999);
    int k = kind(random_);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); };
    if (k < 2) return {KeyKind::character, pick(0, 1) ? 'Q' : 'q'};
    if (k < 400) {
      const int arrows[4] = {scan::up, scan::down, scan::left, scan::right};
      return {KeyKind::extended, arrows[pick(0, 3)]};
    }
    if (k < 450) {
      const int keypad_arrows[4] = {8, 2, 4, 6};  // Num Lock is off: the keypad's arrows
      return {KeyKind::keypad, keypad_arrows[pick(0, 3)]};
    }
    if (k < 600) return {KeyKind::character, '0' + pick(0, 9)};
    if (k < 680) return {KeyKind::character, ' '};
    if (k < 700) return {KeyKind::character, pick(0, 1) ? '/' : '?'};
    if (k < 800) {
      const std::string letters = "ABCDEFGHIJKLMNOPRSTUVWXYZabcdefghijklmnoprstuvwxyz";  // all but Q and q
      return {KeyKind::character, letters[pick(0, static_cast<int>(letters.size()) - 1)]};
    }
    if (k < 850) {
      const int others[] = {27, '+', '-', 13, 9, 8, '=', '.', ',', '*', '!', 1, 128, 176, 255};
      return {KeyKind::character, others[pick(0, 14)]};
    }
    if (k < 950) {
      const int extended[] = {scan::f1,     scan::f1 + 3, scan::f10,  scan::home, scan::end, scan::page_up,
                              scan::page_down, scan::insert, scan::del, scan::keypad_5, 16, 30, 115, 116};
      return {KeyKind::extended, extended[pick(0, 13)]};
    }
    if (k < 980) return {KeyKind::keypad, pick(0, 10)};
    return {KeyKind::modifier, 0};
  }

  // What the key should do to the cursor and the cell under it.
  void expect(const KeyEvent& key) {
    const char c = key.kind == KeyKind::character ? static_cast<char>(key.code) : '\0';
    int arrow = -1;  // 0 right, 1 left, 2 up, 3 down
    if (key.kind == KeyKind::extended || key.kind == KeyKind::keypad) {
      int scan_code = key.kind == KeyKind::extended ? key.code
                      : key.code == 8                ? scan::up
                      : key.code == 2                ? scan::down
                      : key.code == 4                ? scan::left
                      : key.code == 6                ? scan::right
                                                     : 0;
      arrow = scan_code == scan::right ? 0 : scan_code == scan::left ? 1 : scan_code == scan::up ? 2
              : scan_code == scan::down ? 3 : -1;
    }
    if (showing_solution_) {
      if (c == ' ' && key.kind == KeyKind::character) showing_solution_ = false;
      return;
    }
    if (key.kind != KeyKind::character) {
      const Moves& m = moves_from(cell_);
      if (arrow == 0) cell_ = m.right;
      if (arrow == 1) cell_ = m.left;
      if (arrow == 2) cell_ = m.up;
      if (arrow == 3) cell_ = m.down;
      return;
    }
    if (c == '/' || c == '?') showing_solution_ = true;
    if (c >= '1' && c <= '9') expected_glyph_ = {c, 10};
    else if (c == ' ') expected_glyph_ = {static_cast<char>(176), 15};
    else return;
    glyph_cell_ = cell_;
    check_glyph_ = true;
  }

  void check(const DisplayState& d) {
    if (failed_) return;
    std::ostringstream where;
    where << "after key " << pressed_ << " (" << last_key_ << "), visit " << visits_;
    UnderlineReading reading = read_underline(d);
    if (!reading.found) return fail(where.str() + ": " + reading.error);
    if (reading.cell != cell_)
      return fail(where.str() + ": the underline is under " + ::describe(reading.cell) + ", expected " +
                  ::describe(cell_));
    if (check_glyph_) {
      check_glyph_ = false;
      CellReading shown = read_cell(d, text_row_of(glyph_cell_), text_column_of(glyph_cell_));
      if (shown.character != static_cast<uint8_t>(expected_glyph_.first) || shown.colour != expected_glyph_.second)
        return fail(where.str() + ": cell " + ::describe(glyph_cell_) + " shows character " +
                    std::to_string(shown.character) + " in colour " + std::to_string(shown.colour));
    }
  }

  void fail(const std::string& message) {
    ADD_FAILURE() << message;
    failed_ = true;
  }

  std::mt19937 random_;
  int left_;
  int pressed_ = 0;
  int visits_ = 0;
  GridCell cell_{1, 2};
  bool showing_solution_ = false;
  bool check_glyph_ = false;
  GridCell glyph_cell_;
  std::pair<char, int> expected_glyph_;
  std::string last_key_ = "none";
  bool failed_ = false;
};

}  // namespace

TEST(CrossnumberPlay, RandomKeysKeepCursorOnHiddenCells) {
  uint32_t seed = 1995;
  if (const char* given = std::getenv("CROSSNUMBER_SEED")) seed = static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  SCOPED_TRACE("seed " + std::to_string(seed) + " (run again with CROSSNUMBER_SEED=" + std::to_string(seed) + ")");

  DisplayState d = framed_display();
  RandomKeys keys(seed, 20000);
  ScriptedHost host([&keys](HostWait& wait) { return keys.at_wait(wait); });
  d.host = &host;
  try {
    for (;;) {
      keys.entered();
      run_crossnumber(d);
      // Left with Q: the prompt alone in the content area, then the frame's repaint before the next visit.
      ASSERT_EQ(text_at(d, 10, 10, 7), "Press +");
      ASSERT_EQ(count_colour(d, 0, 56, 639, 424, 0) + count_colour(d, 72, 144, 127, 159, 14), 640 * 369);
      between_visits(d);
    }
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.ending, RunEnding::keys_exhausted);
  }
  d.host = nullptr;
  EXPECT_FALSE(keys.failed());
  EXPECT_GT(keys.visits(), 1) << "the section was never left and entered again";
}
