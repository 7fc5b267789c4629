// A long random run of keys of every kind through the crossword, checking
// after each key that the underline stands under the square the keys lead to
// and that nothing outside the content area and the key summary row changed.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "crossword/crossword.h"
#include "crossword/crossword_test_support.h"
#include "shell/section_frame.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace {

// What the keys should have done, followed independently of the page: the square under the cursor and the
// letters typed in this visit.
struct ExpectedPlay {
  Square cursor{1, 1};
  std::map<std::pair<int, int>, char> letters;
  bool num_lock = false;
  int visits_left = 0;  // "0" presses still to be acted on

  // Steps round the row or column, wrapping at its ends, until an open square.
  void step(int dr, int dc) {
    Square s = cursor;
    do {
      s.row = (s.row - 1 + dr + grid_rows) % grid_rows + 1;
      s.column = (s.column - 1 + dc + grid_columns) % grid_columns + 1;
    } while (blocked_in_test(s));
    cursor = s;
  }

  void act(const KeyEvent& key) {
    int scan = 0;
    int character = 0;
    switch (key.kind) {
      case KeyKind::character: character = key.code; break;
      case KeyKind::extended: scan = key.code; break;
      case KeyKind::keypad:
        if (num_lock) {
          character = key.code == 10 ? '.' : '0' + key.code;
        } else {
          const int scans[11] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 83};
          scan = scans[key.code];
        }
        break;
      case KeyKind::num_lock: num_lock = !num_lock; return;
      default: return;
    }
    if (scan == 72) step(-1, 0);
    if (scan == 80) step(1, 0);
    if (scan == 77) step(0, 1);
    if (scan == 75) step(0, -1);
    if (character >= 'a' && character <= 'z') character -= 32;
    if (character == ' ' || (character >= 'A' && character <= 'Z')) letters[{cursor.row, cursor.column}] = char(character);
    if (character == '0') {
      cursor = {1, 1};
      letters.clear();
      ++visits_left;
    }
  }
};

KeyEvent random_key(std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  int kind = pick(1000);
  if (kind < 2) return {KeyKind::character, '0'};
  if (kind < 360) return {KeyKind::extended, std::vector<int>{72, 80, 77, 75}[pick(4)]};
  if (kind < 560) return {KeyKind::character, (pick(2) ? 'a' : 'A') + pick(26)};
  if (kind < 600) return {KeyKind::character, ' '};
  if (kind < 640) return {KeyKind::character, '1' + pick(9)};
  if (kind < 760) return {KeyKind::character, std::string("+-]}")[pick(4)]};
  if (kind < 800) return {KeyKind::character, std::string("/?")[pick(2)]};
  if (kind < 840) return {KeyKind::character, std::vector<int>{27, 13, 9, 8}[pick(4)]};
  if (kind < 900) return {KeyKind::extended, std::vector<int>{59, 60, 63, 68, 71, 79, 73, 81, 82, 83}[pick(10)]};
  if (kind < 940) return {KeyKind::keypad, pick(11)};
  if (kind < 960) return {KeyKind::modifier, 0};
  if (kind < 970) return {KeyKind::caps_lock, 0};
  if (kind < 980) return {KeyKind::num_lock, 0};
  return {KeyKind::character, std::string("*=,{;.'")[pick(7)]};
}

// Presses the random keys and checks the screen each time the program asks for the next one.
class CheckingReader {
 public:
  CheckingReader(std::vector<KeyEvent> keys, std::vector<uint8_t> frame) : keys_(std::move(keys)), frame_(std::move(frame)) {}

  WaitReply at_wait(HostWait& wait) {
    if (wait.answered()) return {};
    check(wait.display());
    if (!problem.empty() || next_ >= keys_.size()) return {{}, true};
    last_ = keys_[next_++];
    expected.act(last_);
    return {{last_}, false};
  }

  ExpectedPlay expected;
  std::string problem;
  size_t pressed() const { return next_; }

 private:
  void check(const DisplayState& d) {
    std::ostringstream out;
    std::string underline = underline_problem(d, expected.cursor);
    if (!underline.empty()) out << underline << "; ";
    std::vector<WhiteRun> runs = long_white_runs_over_grid(d);
    if (runs.size() == 1) {
      Square s{(runs[0].y - 68) / 32, (runs[0].x / 8 + 1 - 8) / 2};
      if (blocked_in_test(s)) out << "underline under a blocked square; ";
    }
    // Rows 0-55 (header), 425-447 (footer row 28 and the bar's top) and 464-479 must be as the frame left them.
    for (auto [top, bottom] : {std::pair{0, 55}, std::pair{425, 447}, std::pair{464, 479}}) {
      const std::string change = first_difference(frame_, d.pixels, {0, top, 639, bottom});
      if (!change.empty()) out << "outside the content area, rows " << top << "-" << bottom << ": " << change << "; ";
    }
    for (auto [square, letter] : expected.letters) {
      Square s{square.first, square.second};
      if (text_at(d, letter_row(s), letter_column(s), 1) != std::string(1, letter))
        out << "square " << s.row << "," << s.column << " does not show '" << letter << "'; ";
    }
    if (!out.str().empty()) {
      std::ostringstream where;
      where << "after key " << next_ << " (kind " << static_cast<int>(last_.kind) << ", code " << last_.code
            << "): " << out.str();
      problem = where.str();
    }
  }

  std::vector<KeyEvent> keys_;
  std::vector<uint8_t> frame_;
  size_t next_ = 0;
  KeyEvent last_;
};

}  // namespace

TEST(CrosswordRandomKeys, CursorStaysOnOpenSquaresAndNothingOutsideChanges) {
  const unsigned seed = 20250206;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<KeyEvent> keys;
  for (int i = 0; i < 20000; ++i) keys.push_back(random_key(random));

  // The frame around the section: a header band with some colour in it and the footer bar.
  DisplayState d = section_display();
  reset_viewport(d);
  fill_box(d, at(0, 0), at(639, 55), 1);
  draw_line(d, at(0, 20), at(639, 35), 12);
  draw_footer_bar(d);
  CheckingReader reader(keys, d.pixels);
  ScriptedHost host([&reader](HostWait& wait) { return reader.at_wait(wait); });
  d.host = &host;

  int visits = 0;
  try {
    for (;;) {
      clear(d);
      run_crossword(d);
      draw_footer_bar(d);
      ++visits;
    }
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.ending, RunEnding::keys_exhausted);
  }
  d.host = nullptr;
  EXPECT_EQ(reader.problem, "");
  EXPECT_EQ(reader.pressed(), keys.size());
  EXPECT_EQ(visits, reader.expected.visits_left) << "visits ended by \"0\"";
  EXPECT_EQ(d.error_count, 0u);
}
