// The editorial: its stored text, and the page it prints into the content area.
#include <gtest/gtest.h>

#include <string>

#include "editorial/editorial_page.h"
#include "shell/section_frame.h"
#include "support/scripted_run.h"
#include "support/test_support.h"

namespace {

struct BodyLine {
  size_t length;
  bool starts_paragraph;
};
const BodyLine body_layout[20] = {
    {71, true},  {73, false}, {70, false}, {74, false}, {61, false}, {72, true},  {71, false},
    {39, false}, {70, true},  {66, false}, {22, false}, {70, true},  {64, false}, {71, false},
    {70, false}, {71, false}, {15, false}, {69, true},  {69, false}, {58, false},
};

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Every glyph of a row in one colour, or the first column that is not.
std::string row_colour_problem(const DisplayState& d, int row, int first, int last, int colour) {
  for (int column = first; column <= last; ++column) {
    int shown = text_colour_at(d, row, column);
    if (shown != -1 && shown != colour)
      return "column " + std::to_string(column) + " has colour " + std::to_string(shown);
  }
  return "";
}

}  // namespace

TEST(EditorialText, LineLengthsAndParagraphIndents) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("body line " + std::to_string(i + 1));
    const std::string line = editorial_body[i];
    EXPECT_EQ(line.size(), body_layout[i].length);
    if (body_layout[i].starts_paragraph) {
      EXPECT_EQ(line.substr(0, 3), "   ");
      EXPECT_NE(line[3], ' ') << "more than three spaces";
    } else {
      EXPECT_NE(line[0], ' ');
    }
    EXPECT_NE(line.back(), ' ') << "a trailing blank";
    for (char c : line) EXPECT_TRUE(c >= 32 && c < 127) << "character " << int(static_cast<unsigned char>(c));
  }
  const std::string lead_in = sign_off_lead_in;
  EXPECT_EQ(lead_in.size(), 28u);
  EXPECT_EQ(lead_in.substr(0, 3), "   ");
  EXPECT_NE(lead_in[3], ' ');
  EXPECT_EQ(lead_in.substr(26), ", ");
}

TEST(EditorialPage, HeadingBodyAndSignOffOnTheirRows) {
  DisplayState d = section_display();
  draw_footer_bar(d);
  const std::vector<uint8_t> framed = d.pixels;
  show_editorial(d);  // no host: a wait for a key would stop the test
  EXPECT_EQ(d.error_count, 0u) << "last error " << d.last_error;

  EXPECT_EQ(text_at(d, 5, 1, 80), padded("EDITORIAL", 80));
  EXPECT_EQ(row_colour_problem(d, 5, 1, 80, 12), "");
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("row " + std::to_string(6 + i));
    EXPECT_EQ(text_at(d, 6 + i, 1, 80), padded(editorial_body[i], 80));
    EXPECT_EQ(row_colour_problem(d, 6 + i, 1, 80, 15), "");
  }
  const std::string lead_in = sign_off_lead_in;
  EXPECT_EQ(text_at(d, 26, 1, 80), padded(lead_in + "L8R.", 80));
  EXPECT_EQ(row_colour_problem(d, 26, 1, 28, 15), "");
  EXPECT_EQ(row_colour_problem(d, 26, 29, 31, 12), "") << "the sign-off word";
  EXPECT_EQ(text_colour_at(d, 26, 29), 12);
  EXPECT_EQ(text_colour_at(d, 26, 32), 15) << "the full stop";
  EXPECT_EQ(d.text_colour, 15);

  // Nothing above the heading or below the sign-off in the content area; the footer bar untouched.
  EXPECT_EQ(count_colour(d, 0, 56, 639, 63, 0), 640 * 8) << "row 4";
  EXPECT_EQ(count_colour(d, 0, 416, 639, 424, 0), 640 * 9) << "row 27";
  EXPECT_EQ(first_difference(framed, d.pixels, {0, 425, 639, 479}), "") << "rows 28-29 changed";
}

TEST(EditorialPage, SamePageOnEveryVisit) {
  DisplayState d = section_display();
  Magazine m{d, {}, {}, {}};
  draw_footer_bar(d);

  m.navigation.page_number = 1;
  show_current_section(m);
  const std::vector<uint8_t> first = d.pixels;

  // The crossnumber in between, with keys typed, and the footer drawn with numbers.
  m.navigation.page_number = 2;
  EXPECT_TRUE(run_with_keys(d, "{Right} 5 / {Space} {Down} 7 Q", [&] { show_current_section(m); }));
  m.navigation.page_number = 1;
  show_current_section(m);
  EXPECT_EQ(first_difference(first, d.pixels), "") << "second visit";

  // The page is the same as on a display that never showed anything else.
  DisplayState fresh = section_display();
  draw_footer_bar(fresh);
  clear(fresh);
  show_editorial(fresh);
  EXPECT_EQ(first_difference(fresh.pixels, first), "") << "first visit against a fresh display";
}
