// The editorial, section 1: the heading, the editor's farewell to the magazine under its present name, and the
// sign-off.
#include "editorial/editorial_page.h"

// The header's extern declaration gives this array external linkage, which a const at namespace
// scope does not have by itself. The bound is fixed at 20: with one string too few, the last
// element would be a null pointer that show_editorial hands to print_line, so a change in the
// number of lines must be made in both files.
const char* const editorial_body[20] = {
    "   This is issue seven of The Canadian TORVAL-QUINE, and it is also the",
    "last one you will see under that name. When I launched this little weekly",
    "magazine over Christmas, I didn't know just how many of you'd dial in,",
    "pull it down at 2400 baud, and then sit back with a pencil and fill in the",
    "squares. Your many letters have told me what brings you back.",
    "   It's the puzzles you like best, so it's the puzzles that are staying.",
    "From next Monday on, the magazine will be known as VELMORINE Crossword.",
    "You will find details on the last page.",
    "   The crossword and the crossnumber both carry on under the new name,",
    "with a fresh pair each week. Look for PUZNO1.ZIP that Monday, then",
    "PUZNO2.ZIP, and so on.",
    "   You can still reach me in all the usual ways. Post a letter to Zeve",
    "Publishing at the address on the last page, telephone the number",
    "below it, or send Internet mail to zevepub@tamarvik.on.ca if your board",
    "carries it. Many of you have already done so, and I read every letter,",
    "even the ones that say a clue of mine was wrong. Those, above all else,",
    "keep me honest.",
    "   Thank you for reading, for solving, for your mail and phone calls,",
    "and for passing each new issue along to your friends on other boards.",
    "It has been a pleasure to make these seven issues for you.",
};
// The trailing space keeps the sign-off word apart from the comma, as the pieces are printed end
// to end.
const char* const sign_off_lead_in = "   Until next week's issue, ";

namespace {

const char* const heading = "EDITORIAL";
const char* const sign_off_word = "L8R";
const char* const sign_off_end = ".";
// The sign-off has no row constant: twenty lines from row 6 fill rows 6 to 25, which leaves the
// cursor on 6 + 20 = 26.
constexpr int heading_row = 5, body_row = 6;
constexpr int heading_colour = 12, body_colour = 15, sign_off_colour = 12;

}  // namespace

void show_editorial(DisplayState& d) {
  move_text_cursor(d, heading_row, 1);
  set_text_colour(d, heading_colour);
  print_text(d, heading);

  set_text_colour(d, body_colour);
  move_text_cursor(d, body_row, 1);
  for (const char* line : editorial_body) print_line(d, line);

  // The sign-off follows on the row after the body.
  print_text(d, sign_off_lead_in);
  // The row is printed in three pieces because a colour applies to what is printed after it; only
  // the word takes this one.
  set_text_colour(d, sign_off_colour);
  print_text(d, sign_off_word);
  set_text_colour(d, body_colour);
  print_line(d, sign_off_end);
}
