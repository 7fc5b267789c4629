// The storm: the whole magazine under a seeded random stream of every kind of key, with what must always hold
// checked each time the program asks for a key. TQ_STORM_KEYS sets the number of keys (100000 by default),
// TQ_STORM_SEED the seed ("random" picks one from the clock); a failure names both, and the same two reproduce it.
// TQ_STORM_REPORT=1 prints the figures of the run and the process's resident memory at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crossword/crossword_board.h"
#include "display/display.h"
#include "display/display_host.h"
#include "display/font.h"
#include "host/common/key_script.h"
#include "host/common/terminal_printer.h"
#include "host/headless/headless_host.h"
#include "shell/magazine.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace {

uint64_t environment_number(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  if (std::strcmp(value, "random") == 0)
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return std::strtoull(value, nullptr, 10);
}

// A small generator of our own, so that a seed gives the same stream with every standard library.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(int per_thousand) { return below(1000) < per_thousand; }
};

// What the screen shows when the program asks for a key.
enum class Page { title, masthead, index, navigation, crossnumber, crossnumber_solution, crossword, crossword_solution, unknown };

const char* page_name(Page p) {
  switch (p) {
    case Page::title: return "title page";
    case Page::masthead: return "masthead";
    case Page::index: return "index page";
    case Page::navigation: return "navigation loop";
    case Page::crossnumber: return "crossnumber";
    case Page::crossnumber_solution: return "crossnumber solution";
    case Page::crossword: return "crossword";
    case Page::crossword_solution: return "crossword solution";
    case Page::unknown: break;
  }
  return "an unknown screen";
}

bool in_section(Page p) {
  return p == Page::crossnumber || p == Page::crossnumber_solution || p == Page::crossword || p == Page::crossword_solution;
}

// Which puzzle a page of a section belongs to: 1 the crossnumber, 2 the crossword, 0 none.
int puzzle_of(Page p) {
  if (p == Page::crossnumber || p == Page::crossnumber_solution) return 1;
  if (p == Page::crossword || p == Page::crossword_solution) return 2;
  return 0;
}

const std::string navigation_hint = cp437(" »/« or »?« To Change Section ");

Page page_on_screen(const DisplayState& d, KeyWait wait) {
  if (d.mode != graphics_mode) return Page::unknown;
  if (wait == KeyWait::read) {
    if (read_text(d, 6, 40, 11) == " I N D E X ") return Page::index;
    if (read_text(d, 10, 20, 33) == "Press Any Key To Go To Index-page") return Page::masthead;
    if (read_text(d, 30, 50, 28) == " Press Any Key To Read .... ") return Page::title;
    return Page::unknown;
  }
  std::string quit = read_text(d, 29, 45, 9);
  if (quit == "0 To Quit") return wait == KeyWait::wait ? Page::crossword_solution : Page::crossword;
  if (wait == KeyWait::wait) return Page::unknown;
  if (quit == "Q To Quit")
    return read_text(d, 18, 59, 14) == "Press Spacebar" ? Page::crossnumber_solution : Page::crossnumber;
  if (read_text(d, 29, 2, static_cast<int>(navigation_hint.size())) == navigation_hint) return Page::navigation;
  return Page::unknown;
}

// Keys of every kind, by name for the failure report.
KeyEvent character(int c) { return {KeyKind::character, c}; }
KeyEvent extended(int scan_code) { return {KeyKind::extended, scan_code}; }

std::string key_name(const KeyEvent& k) {
  switch (k.kind) {
    case KeyKind::character:
      if (k.code == 27) return "{Esc}";
      if (k.code == ' ') return "{Space}";
      if (k.code > 32 && k.code < 127) return std::string(1, static_cast<char>(k.code));
      return "{char " + std::to_string(k.code) + "}";
    case KeyKind::extended: return "{scan " + std::to_string(k.code) + "}";
    case KeyKind::keypad: return "{KP" + (k.code == 10 ? std::string(".") : std::to_string(k.code)) + "}";
    case KeyKind::modifier: return "{Shift}";
    case KeyKind::num_lock: return "{NumLock}";
    case KeyKind::caps_lock: return "{CapsLock}";
  }
  return "?";
}

const int arrows[] = {scan::up, scan::down, scan::left, scan::right};
const int other_extended[] = {scan::home, scan::end, scan::page_up, scan::page_down, scan::insert, scan::del};

// Any key but Esc: characters of all codes, the cursor, editing and function keys, odd scan codes, the keypad,
// Shift alone and the lock keys.
KeyEvent any_key(Random& r) {
  switch (r.below(12)) {
    case 0: case 1: case 2: return character(32 + r.below(95));  // printable
    case 3: {
      const int controls[] = {8, 9, 13, 1, 10, 0x1A, 0x1C};
      return character(controls[r.below(7)]);
    }
    case 4: return character(128 + r.below(128));
    case 5: return extended(arrows[r.below(4)]);
    case 6: return extended(other_extended[r.below(6)]);
    case 7: return extended(scan::f1 + r.below(10));
    case 8: return extended(1 + r.below(255));
    case 9: return {KeyKind::keypad, r.below(11)};
    case 10: return {KeyKind::modifier, 0};
    default: return {r.below(2) ? KeyKind::num_lock : KeyKind::caps_lock, 0};
  }
}

KeyEvent one_of(Random& r, const char* keys) { return character(static_cast<unsigned char>(keys[r.below(static_cast<int>(std::strlen(keys)))])); }

// The stream's next key: what the page offers, often enough that every section, both solution views and the index
// come round many times, and runs long enough that Esc ends them only now and then.
KeyEvent storm_key(Random& r, Page page) {
  const KeyEvent esc = character(27);
  switch (page) {
    case Page::masthead:
      if (r.chance(40)) return esc;
      return any_key(r);
    case Page::index:
      if (r.chance(25)) return esc;
      if (r.chance(600)) return one_of(r, "ABCabc");
      if (r.chance(100)) return one_of(r, "DEde");
      return any_key(r);
    case Page::navigation:
      if (r.chance(10)) return esc;
      if (r.chance(350)) return one_of(r, "+-");
      if (r.chance(120)) return one_of(r, "?/");
      return any_key(r);
    case Page::crossnumber:
      if (r.chance(25)) return one_of(r, "Qq");
      if (r.chance(25)) return one_of(r, "/?");
      if (r.chance(400)) return extended(arrows[r.below(4)]);
      if (r.chance(250)) return one_of(r, "123456789 ");
      if (r.chance(20)) return esc;
      return any_key(r);
    case Page::crossnumber_solution:
      if (r.chance(300)) return character(' ');
      if (r.chance(20)) return esc;
      return any_key(r);
    case Page::crossword:
      if (r.chance(25)) return character('0');
      if (r.chance(25)) return one_of(r, "/?");
      if (r.chance(400)) return extended(arrows[r.below(4)]);
      if (r.chance(250)) return one_of(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ");
      if (r.chance(150)) return one_of(r, "+-]}");
      if (r.chance(20)) return esc;
      return any_key(r);
    case Page::crossword_solution:
      if (r.chance(20)) return esc;
      return any_key(r);
    default:
      if (r.chance(20)) return esc;
      return any_key(r);
  }
}

// The key that leads out of a page when the stream ends: Esc, except where a puzzle or its solution holds it.
KeyEvent closing_key(Page page) {
  switch (page) {
    case Page::crossnumber: return character('Q');
    case Page::crossnumber_solution: return character(' ');
    case Page::crossword: return character('0');
    case Page::title: return character('x');
    default: return character(27);
  }
}

constexpr int header_bottom = 55;
constexpr int footer_top = 425;
constexpr int help_row_top = 448, help_row_bottom = 463;  // text row 29

// The rows top to bottom of the whole width.
ScreenArea rows(int top, int bottom) { return {0, top, screen_width - 1, bottom}; }

// The footer bar's number fields (row 28, columns 12-13 and 76-77) are the only part of it outside row 29 that
// changes after the masthead.
bool in_number_field(int x, int y) { return y >= 432 && y <= 447 && ((x >= 88 && x <= 103) || (x >= 600 && x <= 615)); }

bool underline_at(const DisplayState& d, int x, int y, int colour) {
  for (int i = 0; i <= 8; ++i)
    if (d.pixels[static_cast<size_t>(y) * screen_width + x + i] != colour) return false;
  return true;
}

struct Cell {
  int row, column;
};
const Cell crossnumber_hidden_cells[] = {{8, 11},  {8, 19},  {10, 7},  {10, 15}, {10, 23}, {12, 11},
                                         {12, 19}, {14, 7},  {14, 15}, {14, 23}, {16, 11}, {16, 19}};

class StormReader {
 public:
  StormReader(uint64_t seed, uint64_t budget) : random_{seed}, budget_(budget) {}

  // Starts a run: the reader's own lock states for it.
  HostLocks start_run() {
    initial_shift_ = random_.below(4) * num_lock_bit;  // 0, 32, 64 or 96
    lock_toggles_ = 0;
    switch_decided_ = false;
    switched_ = 0;
    masthead_seen_ = false;
    queued_in_run_ = 0;
    last_page_ = Page::unknown;
    ending_keys_ = 0;
    return {(initial_shift_ & num_lock_bit) != 0, (initial_shift_ & caps_lock_bit) != 0};
  }

  WaitReply at_wait(HostWait& host_wait) {
    const DisplayState& d = host_wait.display();
    const KeyWait wait = host_wait.kind();
    if (!failure.empty()) return {{}, true};
    ++moments;
    Page page = page_on_screen(d, wait);
    remember("[" + std::string(page_name(page)) + "]");
    check_moment(d, page);
    if (!failure.empty()) return {{}, true};
    last_page_ = page;
    if (host_wait.answered()) return {};

    ++visits[static_cast<int>(page)];
    std::vector<KeyEvent> keys;
    if (pressed >= budget_) {
      if (++ending_keys_ > 200) {
        fail("the closing keys did not reach the exit page");
        return {{}, true};
      }
      keys.push_back(closing_key(page));
    } else if (random_.chance(4)) {
      ++bursts;
      int n = 2 + random_.below(40);  // typed ahead: more than the queue holds now and then
      for (int i = 0; i < n; ++i) keys.push_back(storm_key(random_, page));
    } else {
      keys.push_back(storm_key(random_, page));
    }
    for (const KeyEvent& k : keys) press(host_wait, k);
    if (static_cast<int>(d.key_queue.size()) > key_queue_capacity)
      fail("the key queue holds " + std::to_string(d.key_queue.size()) + " keys");
    return {};
  }

  // The lock states the run must end with: the reader's own, with the reader's lock presses.
  int expected_final_shift() const { return initial_shift_ ^ lock_toggles_; }
  uint64_t keys_pressed() const { return pressed; }
  bool budget_spent() const { return pressed >= budget_; }
  std::string recent_keys() const {
    std::string out;
    for (const std::string& k : recent_) out += k;
    return out;
  }

  std::string failure;
  uint64_t pressed = 0, moments = 0, bursts = 0;
  uint64_t visits[9] = {};

 private:
  void press(HostWait& wait, const KeyEvent& k) {
    const DisplayState& d = wait.display();
    size_t queued_before = d.key_queue.size();
    if (k.kind == KeyKind::num_lock) lock_toggles_ ^= num_lock_bit;
    if (k.kind == KeyKind::caps_lock) lock_toggles_ ^= caps_lock_bit;
    wait.press_key(k);
    if (d.key_queue.size() > queued_before && ++queued_in_run_ == 2) {
      // The run's second key ends the masthead wait, typed ahead or not; any but Esc switches the locks as
      // they stand once the whole group of this press is typed, before the program goes on.
      switch_decided_ = true;
      will_switch_ = !(k.kind == KeyKind::character && k.code == 27);
    }
    ++pressed;
    remember(key_name(k));
  }

  // The last keys pressed and the pages the program asked for them on, for the failure report.
  void remember(const std::string& what) {
    recent_.push_back(what);
    if (recent_.size() > 80) recent_.erase(recent_.begin());
  }

  void fail(const std::string& message) {
    if (failure.empty()) failure = message;
  }

  void check_moment(const DisplayState& d, Page page) {
    if (static_cast<int>(d.key_queue.size()) > key_queue_capacity)
      return fail("the key queue holds " + std::to_string(d.key_queue.size()) + " keys");
    if (page == Page::unknown) return fail("the program asks for a key on " + std::string(page_name(page)) +
                                           " after the " + page_name(last_page_));
    if (page == Page::title) return;

    if (!masthead_seen_) {
      // The masthead is drawn: at its wait, or at a later page when keys were typed ahead.
      masthead_seen_ = true;
      masthead_snapshot_ = d.pixels;
    }
    if (page != Page::masthead && switch_decided_ && will_switch_ && switched_ == 0) {
      // The locks were switched when the masthead wait ended.
      int at_switch = initial_shift_ ^ lock_toggles_before_switch();
      switched_ = 1 | ((at_switch & num_lock_bit) ? 2 : 0) | ((at_switch & caps_lock_bit) ? 0 : 4);
    }
    if (switched_ != 0) {
      int expected = initial_shift_ ^ lock_toggles_ ^ ((switched_ & 2) ? num_lock_bit : 0) ^ ((switched_ & 4) ? caps_lock_bit : 0);
      if (d.shift_state != expected)
        return fail("the shift-state byte is " + std::to_string(d.shift_state) + ", expected " + std::to_string(expected));
    }

    // The header band of the masthead stays as it was drawn.
    const std::string header_change = first_difference(masthead_snapshot_, d.pixels, rows(0, header_bottom));
    if (!header_change.empty()) return fail("the header band changed: " + header_change);
    // The footer bar outside row 29 and its number fields stays as the masthead drew it.
    for (int y = footer_top; y < screen_height; ++y) {
      if (y == help_row_top) y = help_row_bottom + 1;
      for (int x = 0; x < screen_width; ++x) {
        size_t i = static_cast<size_t>(y) * screen_width + x;
        if (!in_number_field(x, y) && d.pixels[i] != masthead_snapshot_[i])
          return fail("the footer bar changed at pixel " + std::to_string(x) + "," + std::to_string(y));
      }
    }

    // While a section runs, nothing outside the content area and row 29 is drawn.
    if (in_section(page)) {
      // The host is asked only while no key is queued: keys typed ahead may have left one puzzle for the other,
      // through the footer's new numbers, since the last moment seen.
      if (!in_section(last_page_) || puzzle_of(last_page_) != puzzle_of(page)) section_snapshot_ = d.pixels;
      for (auto [top, bottom] : {std::pair{footer_top, help_row_top - 1}, std::pair{help_row_bottom + 1, screen_height - 1}}) {
        const std::string change = first_difference(section_snapshot_, d.pixels, rows(top, bottom));
        if (!change.empty())
          return fail("drawn outside the content area while the " + std::string(page_name(page)) + " runs: " + change);
      }
    }
    if (page == Page::crossnumber) check_crossnumber_cursor(d);
    if (page == Page::crossword) check_crossword_cursor(d);
  }

  // The crossnumber's cursor sits on a hidden cell with its yellow underline under it, and nowhere else.
  void check_crossnumber_cursor(const DisplayState& d) {
    int row = text_cursor_row(d), column = text_cursor_column(d);
    bool hidden = false;
    for (const Cell& c : crossnumber_hidden_cells) hidden = hidden || (c.row == row && c.column == column);
    if (!hidden) return fail("the crossnumber cursor is at " + cell_name(row, column) + ", not on a hidden cell");
    CellReading cell = read_cell(d, row, column);
    bool shown = (cell.character == 176 && cell.colour == 15) || (cell.character >= '1' && cell.character <= '9' && cell.colour == 10);
    if (!shown) return fail("the crossnumber cell under the cursor at " + cell_name(row, column) + " shows " + std::to_string(cell.character));
    int underlines = 0;
    for (const Cell& c : crossnumber_hidden_cells) underlines += underline_at(d, 8 * c.column - 8, 16 * c.row + 2, 14);
    if (!underline_at(d, 8 * column - 8, 16 * row + 2, 14) || underlines != 1)
      return fail("the crossnumber cursor at " + cell_name(row, column) + " has not one underline under it (" +
                  std::to_string(underlines) + " underlines)");
  }

  // The crossword's cursor sits on an open square with its white underline under it, and nowhere else.
  void check_crossword_cursor(const DisplayState& d) {
    int row = text_cursor_row(d), column = text_cursor_column(d);
    Square s{(row - 4) / 2, (column - 8) / 2};
    bool on_square = row % 2 == 0 && column % 2 == 0 && s.row >= 1 && s.row <= grid_rows && s.column >= 1 &&
                     s.column <= grid_columns;
    if (!on_square || is_blocked(s) || count_colour(d, 8 * column - 8, 16 * row - 16, 8 * column - 1, 16 * row - 1, 2) != 0)
      return fail("the crossword cursor is at " + cell_name(row, column) + ", not on an open square");
    int underlines = 0;
    for (int r = 1; r <= grid_rows; ++r)
      for (int c = 1; c <= grid_columns; ++c)
        if (!is_blocked({r, c})) underlines += underline_at(d, 8 * letter_column({r, c}) - 8, 16 * letter_row({r, c}) + 4, 15);
    if (!underline_at(d, 8 * column - 8, 16 * row + 4, 15) || underlines != 1)
      return fail("the crossword cursor at " + cell_name(row, column) + " has not one underline under it (" +
                  std::to_string(underlines) + " underlines)");
  }

  static std::string cell_name(int row, int column) {
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
  }

  int lock_toggles_before_switch() const { return lock_toggles_; }

  Random random_;
  uint64_t budget_;
  int initial_shift_ = 0, lock_toggles_ = 0, switched_ = 0;
  bool switch_decided_ = false, will_switch_ = false, masthead_seen_ = false;
  Page last_page_ = Page::unknown;
  int ending_keys_ = 0, queued_in_run_ = 0;
  std::vector<uint8_t> masthead_snapshot_, section_snapshot_;
  std::vector<std::string> recent_;
};

std::string reference_exit_page() {
  std::vector<ScriptStep> steps;
  std::string error;
  parse_key_script("x {Esc}", steps, error);
  HeadlessHost host(std::move(steps), "");
  return text_screen_lines(*run_magazine(host, {}).display, false);
}

std::string resident_memory() {
  std::ifstream status("/proc/self/status");
  std::string line, out;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0 || line.compare(0, 6, "VmRSS:") == 0) out += " " + line;
  return out;
}

}  // namespace

TEST(Storm, EveryKeyKeepsTheMagazineWhole) {
  const uint64_t keys = environment_number("TQ_STORM_KEYS", 100000);
  const uint64_t seed = environment_number("TQ_STORM_SEED", 7);
  const std::string exit_page = reference_exit_page();
  const std::string reproduce =
      "storm seed " + std::to_string(seed) + " (TQ_STORM_SEED=" + std::to_string(seed) +
      " TQ_STORM_KEYS=" + std::to_string(keys) + " reproduces it)";

  StormReader reader(seed, keys);
  ScriptedHost host([&reader](HostWait& wait) { return reader.at_wait(wait); });
  uint64_t runs = 0;
  while (!reader.budget_spent()) {
    ++runs;
    MagazineRun run = run_magazine(host, reader.start_run());
    const DisplayState& d = *run.display;
    std::string where = reproduce + ", run " + std::to_string(runs) + ", after key " + std::to_string(reader.keys_pressed()) +
                        "; the last keys: " + reader.recent_keys();
    ASSERT_EQ(reader.failure, "") << where;
    ASSERT_EQ(run.ending, RunEnding::exit_page) << where;
    ASSERT_EQ(d.mode, text_mode) << where;
    ASSERT_EQ(text_screen_lines(d, false), exit_page) << where;
    ASSERT_EQ(d.shift_state, reader.expected_final_shift()) << "the locks were not given back; " << where;
  }

  // The stream took every page round many times.
  const Page visited[] = {Page::index, Page::navigation, Page::crossnumber, Page::crossnumber_solution, Page::crossword,
                          Page::crossword_solution, Page::masthead};
  if (keys >= 100000) {
    for (Page p : visited) EXPECT_GE(reader.visits[static_cast<int>(p)], 100u) << page_name(p) << "; " << reproduce;
  }

  const char* report = std::getenv("TQ_STORM_REPORT");
  if (report != nullptr && std::strcmp(report, "1") == 0) {
    std::printf("storm: seed %llu, %llu keys, %llu runs, %llu bursts, %llu key requests;",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(reader.keys_pressed()),
                static_cast<unsigned long long>(runs), static_cast<unsigned long long>(reader.bursts),
                static_cast<unsigned long long>(reader.moments));
    for (Page p : visited) std::printf(" %s %llu,", page_name(p), static_cast<unsigned long long>(reader.visits[static_cast<int>(p)]));
    std::printf("%s\n", resident_memory().c_str());
  }
}

namespace {

// The headless host, with what the screen showed each time it pressed the script's next step, and how many
// times the program asked for a key in between.
class WatchingHost : public DisplayHost {
 public:
  explicit WatchingHost(const std::string& script) : host_(steps_of(script), "") {}
  KeyWaitResult await_keys(HostWait& wait) override {
    const DisplayState& d = wait.display();
    largest_queue = std::max(largest_queue, d.key_queue.size());
    ++asks;
    if (!wait.answered()) {
      moments.push_back(d);
      asks_before.push_back(asks);
      asks = 0;
    }
    KeyWaitResult result = host_.await_keys(wait);
    largest_queue = std::max(largest_queue, d.key_queue.size());
    return result;
  }
  std::vector<DisplayState> moments;
  std::vector<uint64_t> asks_before;
  size_t largest_queue = 0;

 private:
  static std::vector<ScriptStep> steps_of(const std::string& script) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(parse_key_script(script, steps, error)) << error;
    return steps;
  }
  HeadlessHost host_;
  uint64_t asks = 0;
};

}  // namespace

TEST(TypeAhead, TenThousandKeysAtOnceKeepTheFirstFifteenAndTheNextKeyIsAnsweredAtOnce) {
  auto cycling = [](const std::string& keys) {
    std::string burst;
    for (int i = 0; i < 10000; ++i) burst += keys[static_cast<size_t>(i) % keys.size()];
    return burst;
  };
  struct Case {
    const char* name;
    std::string before, burst, after;
    int row, column;       // where the burst's effect shows
    const char* expected;  // only the fifteenth key of the burst shows there
  } cases[] = {
      // The fifteenth letter is O; the ten-thousandth would be P.
      {"letters into a crossword square", "x x c", cycling("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "0", 6, 10, "O"},
      // The fifteenth digit is 6; the ten-thousandth would be 1.
      {"digits into a crossnumber cell", "x x b", cycling("123456789"), "q", 8, 11, "6"},
      // "+" brings the crossnumber, which takes the other fourteen and ignores them.
      {"+ in the navigation loop", "x x a", std::string(10000, '+'), "q", 28, 76, " 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchingHost host(c.before + " {ahead}" + c.burst + "{end} " + c.after + " {Esc}");
    MagazineRun outcome = run_magazine(host, {});
    EXPECT_EQ(outcome.ending, RunEnding::exit_page);
    EXPECT_LE(host.largest_queue, static_cast<size_t>(key_queue_capacity));
    // Moments: before each of the three keys, before the burst, before the key after it, before Esc.
    ASSERT_EQ(host.moments.size(), 6u);
    const DisplayState& after_burst = host.moments[4];
    EXPECT_EQ(read_text(after_burst, c.row, c.column, static_cast<int>(std::strlen(c.expected))), c.expected);
    EXPECT_LE(host.asks_before[4], static_cast<uint64_t>(key_queue_capacity) + 1) << "the queued keys took too long";
    // The key after the burst leaves the puzzle before the program asks again.
    EXPECT_EQ(host.asks_before[5], 1u);
    EXPECT_EQ(read_text(host.moments[5], 10, 10, 7), "Press +");
  }
}
