// The title page: frame and sheet, emblem and slogan, banner with the issue
// line and ring mark, the fan with its oval, the prompt, and the state the
// page leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "title/title_page.h"

namespace {

constexpr int black = 0, blue = 1, red = 4, frame_blue = 9, green = 10, magenta = 13, yellow = 14, white = 15;

class TitlePage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    page = new DisplayState;
    set_screen_mode(*page, graphics_mode);
    set_viewport(*page, 0, 0, 639, 479);
    draw_title_page(*page);
  }
  static void TearDownTestSuite() { delete page; }
  static int pixel(int x, int y) { return page->pixels[y * screen_width + x]; }
  static DisplayState* page;
};
DisplayState* TitlePage::page = nullptr;

struct PixelCase {
  const char* what;
  int x, y, colour;
};

}  // namespace

TEST_F(TitlePage, FrameBandAndSheet) {
  const PixelCase cases[] = {
      {"outer outline top, start", 8, 0, frame_blue},
      {"outer outline top, end", 631, 0, frame_blue},
      {"outer outline left", 0, 200, frame_blue},
      {"outer outline bottom", 300, 459, frame_blue},
      {"outer corner cut off", 0, 0, black},
      {"outer corner cut off", 639, 459, black},
      {"band, fill start", 20, 4, blue},
      {"band, left", 6, 200, blue},
      {"band, bottom", 300, 453, blue},
      {"inner outline left", 12, 200, frame_blue},
      {"inner outline right", 628, 200, frame_blue},
      {"inner outline bottom", 300, 447, frame_blue},
      {"sheet, fill start", 30, 30, white},
      {"sheet, lower right", 620, 440, white},
      {"sheet, beside the leaf", 200, 300, white},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (" << c.x << "," << c.y << ")");
    EXPECT_EQ(pixel(c.x, c.y), c.colour);
  }
}

TEST_F(TitlePage, BlackStripBelowTheFrameHoldsOnlyThePrompt) {
  EXPECT_EQ(text_at(*page, 30, 50, 28), " Press Any Key To Read .... ");
  EXPECT_EQ(text_colour_at(*page, 30, 51), magenta);
  // Pixel rows 460 to 479: black, but for the prompt's magenta glyphs in columns 50 to 77.
  int prompt_left = 8 * 49, prompt_right = 8 * 77 - 1;
  EXPECT_EQ(count_colour(*page, 0, 460, 639, 479, black) + count_colour(*page, 0, 460, 639, 479, magenta),
            640 * 20);
  EXPECT_EQ(count_colour(*page, 0, 460, prompt_left - 1, 479, black), prompt_left * 20);
  EXPECT_EQ(count_colour(*page, prompt_right + 1, 460, 639, 479, black), (639 - prompt_right) * 20);
  // No scrolling: the frame's top edge is still on row 0.
  EXPECT_EQ(pixel(8, 0), frame_blue);
}

TEST_F(TitlePage, LeafAndSloganBelowIt) {
  EXPECT_EQ(title_page_emblem().leaf_x, 320);
  EXPECT_EQ(title_page_emblem().leaf_y, 120);
  EXPECT_EQ(title_page_emblem().leaf_scale, 6);
  // Between the lettering of the top lines and the banner, red stands only in the leaf's box.
  int red_below = count_colour(*page, 0, 60, 639, 380, red);
  EXPECT_GT(red_below, 0);
  EXPECT_EQ(count_colour(*page, 229, 60, 411, 350, red), red_below);
  EXPECT_EQ(pixel(320, 340), red);  // the stem
  EXPECT_EQ(text_at(*page, 23, 23, 36), " P R O U D L Y    C A N A D I A N ! ");
  EXPECT_EQ(text_colour_at(*page, 23, 24), 11);
}

TEST_F(TitlePage, BannerWithIssueLineAndRingMark) {
  const PixelCase cases[] = {
      {"banner frame, outer left", 24, 391, magenta},
      {"banner frame, inner left", 25, 405, magenta},
      {"banner frame, outer right", 617, 421, magenta},
      {"banner frame, inner right", 616, 405, magenta},
      {"banner, above the text", 300, 393, black},
      {"banner, below the text", 300, 419, black},
      {"ring, top", 208, 395, green},
      {"ring, left", 198, 405, green},
      {"ring, right", 218, 405, green},
      {"inner arc, left", 204, 405, green},
      {"inner arc, open to the right", 212, 405, black},
      {"ring's centre", 208, 405, black},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (" << c.x << "," << c.y << ")");
    EXPECT_EQ(pixel(c.x, c.y), c.colour);
  }
  // The issue line, columns 6 to 76; the ring stands in the blanks of columns 25 to 28.
  EXPECT_EQ(text_at(*page, 26, 6, 19), " VOL I - 7         ");
  EXPECT_EQ(text_at(*page, 26, 29, 48), " 1995 by Zeve Publishing       February 6, 1995 ");
  EXPECT_EQ(text_colour_at(*page, 26, 8), green);
  EXPECT_EQ(text_colour_at(*page, 26, 30), green);
  EXPECT_EQ(text_colour_at(*page, 26, 60), green);
}

TEST_F(TitlePage, YellowFanWithABlackOvalAndItsWords) {
  const PixelCase cases[] = {
      {"fan, the fill point at scale 3", 480, 150, yellow},
      {"fan, the fill point at scale 4", 492, 138, yellow},
      {"fan, near its bottom right", 610, 155, yellow},
      {"fan outline, top", 534, 24, blue},
      {"fan outline, bottom left", 444, 160, blue},
      {"fan outline, bottom right", 618, 160, blue},
      {"outside the fan", 620, 40, white},
      {"oval's centre", 542, 101, black},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (" << c.x << "," << c.y << ")");
    EXPECT_EQ(pixel(c.x, c.y), c.colour);
  }
  // The oval: 88 pixels tall and 70 wide round (542,101), black all over but for the pinholes that nested
  // ellipses leave.
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int y = 50; y <= 155; ++y)
    if (pixel(542, y) == black) bottom = y, top = top < 0 ? y : top;
  for (int x = 495; x <= 600; ++x)
    if (pixel(x, 101) == black) right = x, left = left < 0 ? x : left;
  EXPECT_EQ(bottom - top, 88);
  EXPECT_EQ(right - left, 70);
  EXPECT_EQ(top, 101 - 44);
  EXPECT_EQ(left, 542 - 35);
  int inside = 0, dark = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      double u = (x - 542) / 35.0, v = (y - 101) / 44.0;
      if (u * u + v * v >= 0.95) continue;
      ++inside;
      dark += pixel(x, y) == black || pixel(x, y) == green;
    }
  EXPECT_GT(dark, inside * 90 / 100) << "of " << inside;
  const struct {
    int row, column;
    const char* word;
  } words[] = {{6, 67, "THE"}, {7, 66, "FUTURE"}, {8, 67, "NOW"}};
  for (const auto& w : words) {
    SCOPED_TRACE(w.word);
    EXPECT_EQ(text_at(*page, w.row, w.column, static_cast<int>(std::string(w.word).size())), w.word);
    EXPECT_EQ(text_colour_at(*page, w.row, w.column), green);
  }
}

TEST_F(TitlePage, LeavesTheWholeScreenAsViewportAndTheLastGlyphsScale) {
  EXPECT_FALSE(page->viewport_set);
  EXPECT_EQ(page->origin_x, 0);
  EXPECT_EQ(page->origin_y, 0);
  EXPECT_FALSE(page->world_set);
  EXPECT_EQ(page->window_top, 1);
  EXPECT_EQ(page->window_bottom, 29);
  EXPECT_EQ(page->text_colour, magenta);
  EXPECT_EQ(page->macro.macro_scale, 3);
  EXPECT_EQ(page->error_count, 0u);
}
