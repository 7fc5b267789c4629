// What the pages offer at their waits: every key they offer does something there, each screen has the name its
// picture is saved under, and a tap area lies on the text that names its key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/font.h"
#include "display/screen_reading.h"
#include "shell/magazine.h"
#include "support/key_script_groups.h"
#include "support/scripted_host.h"

namespace {

// The screen and the offer as they stood at one wait.
struct Seen {
  int mode = text_mode;
  std::vector<uint8_t> pixels;
  std::string cells;
  const KeyOffer* offer = nullptr;
};

Seen seen(const DisplayState& d) {
  Seen s{d.mode, d.pixels, {}, d.key_offer};
  for (const TextCell& cell : d.cells) {
    s.cells.push_back(static_cast<char>(cell.character));
    s.cells.push_back(static_cast<char>(cell.attribute));
  }
  return s;
}

bool same_screen(const Seen& a, const Seen& b) { return a.mode == b.mode && a.pixels == b.pixels && a.cells == b.cells; }

// Runs the magazine under the script followed by `more`; returns what the last wait saw, or the screen the run
// left when it ended by itself before the keys were spent.
Seen after(const std::string& script, const std::vector<KeyEvent>& more = {}) {
  std::vector<std::vector<KeyEvent>> groups = script_groups(script);
  if (!more.empty()) groups.push_back(more);
  Seen last;
  size_t waits_seen = 0;
  ScriptedHost host(in_turn(groups, [&](const DisplayState& d, KeyWait, size_t pressed) {
    if (pressed == groups.size()) last = seen(d);
    waits_seen = pressed + 1;
  }));
  MagazineRun run = run_magazine(host, {});
  if (waits_seen <= groups.size()) last = seen(*run.display);
  return last;
}

// The key event that types an offered key string.
KeyEvent key_event(std::string_view key) {
  if (key.size() == 2 && key[0] == '\0') return {KeyKind::extended, static_cast<unsigned char>(key[1])};
  return {KeyKind::character, static_cast<unsigned char>(key[0])};
}

bool has_area(const OfferedKey& key) { return key.tap_area.right >= key.tap_area.left; }

// The screens with their waits, each reached by one or more scripts: every key that a screen offers must change
// it in at least one of them (Space blanks a crossnumber cell only once a digit is there).
struct Wait {
  std::vector<const char*> scripts;
  const char* screen_name;
};

const Wait waits[] = {
    {{""}, "title"},
    {{"x"}, "masthead"},
    {{"x x", "x x a ?"}, "index"},
    {{"x x a", "x x c 0 +"}, "editorial"},
    {{"x x b", "x x b 5", "x x a +"}, "crossnumber"},
    {{"x x b ?"}, "crossnumber-solution"},
    {{"x x b q"}, "crossnumber"},
    {{"x x c", "x x c t"}, "crossword"},
    {{"x x c ?"}, "crossword-solution"},
    {{"x x c 0"}, "crossword"},
    {{"x x d"}, "magazine"},
};

}  // namespace

TEST(KeyOffer, EveryOfferedKeyIsTakenAtItsWait) {
  for (const Wait& wait : waits) {
    SCOPED_TRACE(testing::Message() << "the " << wait.screen_name << " after \"" << wait.scripts[0] << "\"");
    std::vector<Seen> befores;
    for (const char* script : wait.scripts) befores.push_back(after(script));
    const KeyOffer* offer = befores[0].offer;
    ASSERT_NE(offer, nullptr);
    for (const Seen& before : befores) EXPECT_EQ(before.offer, offer) << "one offer for the screen";
    EXPECT_EQ(offer->screen_name, wait.screen_name);
    EXPECT_FALSE(offer->keys.empty());
    auto taken = [&](const KeyEvent& key) {
      for (size_t i = 0; i < befores.size(); ++i)
        if (!same_screen(befores[i], after(wait.scripts[i], {key}))) return true;
      return false;
    };
    for (const OfferedKey& key : offer->keys)
      EXPECT_TRUE(taken(key_event(key.key))) << "the offered key \"" << utf8_from_cp437(key.key) << "\" changes nothing";
    if (offer->takes_letters) {
      EXPECT_TRUE(taken(key_event("r"))) << "a letter changes nothing";
    }
  }
}

// A key not offered at the index page (D chooses nothing) leaves it as it was: the check above can fail.
TEST(KeyOffer, AKeyThatIsNotTakenLeavesTheScreenAlone) {
  Seen index = after("x x");
  for (const OfferedKey& key : index.offer->keys) EXPECT_NE(key.key, "D");
  EXPECT_TRUE(same_screen(index, after("x x", {key_event("1")})));
}

TEST(KeyOffer, TapAreasLieOnTheTextsThatNameTheirKeys) {
  struct Case {
    const char* script;
    std::string key;
    std::string text;  // what the area shows
  };
  const Case cases[] = {
      {"x x", "A", " A - Editorial                        "},
      {"x x", "B", " B - Crossnumber Puzzle (Velmorine)   "},
      {"x x", "C", " C - Velmorine Crossword Puzzle       "},
      {"x x a", "?", cp437(" »/« or »?« To Change Section ")},
      {"x x a", "\x1b", cp437(" »Esc« To Quit ")},
      {"x x a", "-", cp437(" »-« PrevPage ")},
      {"x x a", "+", cp437(" »+« NextPage ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.key << "\" after \"" << c.script << "\"");
    DisplayState d;
    ScriptedHost host(in_turn(script_groups(c.script), [&](const DisplayState& shown, KeyWait, size_t) { d = shown; }));
    run_magazine(host, {});
    ASSERT_NE(d.key_offer, nullptr);
    const OfferedKey* offered = nullptr;
    for (const OfferedKey& key : d.key_offer->keys)
      if (key.key == c.key) offered = &key;
    ASSERT_NE(offered, nullptr);
    const ScreenArea& area = offered->tap_area;
    ASSERT_TRUE(has_area(*offered));
    EXPECT_EQ(area.top % cell_height, 0);
    EXPECT_EQ(area.bottom - area.top + 1, cell_height) << "one text row";
    EXPECT_EQ(area.left % cell_width, 0);
    EXPECT_EQ((area.right + 1) % cell_width, 0);
    int columns = (area.right + 1 - area.left) / cell_width;
    EXPECT_EQ(read_text(d, area.top / cell_height + 1, area.left / cell_width + 1, columns), c.text);
  }
}

// The title page and the masthead go on with a tap anywhere; the puzzles have no tap areas of their own.
TEST(KeyOffer, TapsAnywhereOnlyWhereAnyKeyGoesOn) {
  for (const Wait& wait : waits) {
    SCOPED_TRACE(testing::Message() << "after \"" << wait.scripts[0] << "\"");
    Seen at = after(wait.scripts[0]);
    ASSERT_NE(at.offer, nullptr);
    bool anywhere = false;
    for (const OfferedKey& key : at.offer->keys) {
      const ScreenArea& a = key.tap_area;
      if (a.left == 0 && a.top == 0 && a.right == screen_width - 1 && a.bottom == screen_height - 1) {
        anywhere = true;
        EXPECT_EQ(key.key, " ");
      }
    }
    EXPECT_EQ(anywhere, std::string(wait.screen_name) == "title" || std::string(wait.screen_name) == "masthead");
  }
}
