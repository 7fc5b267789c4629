// The terminal host's screen as a picture: the one place where the cells give way to it.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "display/display.h"
#include "host/common/screen_colours.h"
#include "host/terminal/terminal_host.h"

bool TerminalHost::show_picture(const DisplayState& display, bool& written) {
  written = false;
  int width = 0, height = 0;
  const uint8_t* colours = shown_colour_numbers(display, text_screen_, width, height);
  if (!pictures_->fits(COLS, LINES, width, height)) {
    // Too small for the picture: the cells show the screen (or say what size is needed) from the start.
    if (picture_shown_) picture_shown_ = false, redraw_ = true;
    return false;
  }
  bool whole = redraw_ || !picture_shown_ || !pictures_->shows(width, height);
  const RowRange changed = changed_rows(display);
  if (!whole && changed.top > changed.bottom) return true;
  if (whole) {
    // The terminal is cleared through ncurses, which then knows it blank and has nothing more to send.
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    clearok(stdscr, TRUE);
    curs_set(0);
    cursor_visibility_ = -1;
    // The picture leaves the last row free: the kept run's line, if any, stands there.
    notice_shown_ = false;
    write_notice_line(LINES - 1);
    wrefresh(stdscr);
    redraw_ = false;
    picture_shown_ = true;
    shown_mode_ = -1;  // the cells, if they take over again, start from a blank terminal
  }
  // Only the cells that show the changed rows are compared with what the terminal shows.
  std::string sequences = pictures_->update(colours, width, height, COLS, LINES, whole, changed);
  if (sequences.empty()) return true;
  send_to_terminal(sequences);
  written = true;
  return true;
}
