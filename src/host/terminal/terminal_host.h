// The terminal host: shows the screen as the cells of a text terminal, through
// ncurses, and delivers the keys typed into it.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display_host.h"
#include "host/terminal/terminal_cells.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_pictures.h"

struct screen;  // ncurses' record of one terminal

// The smallest terminal that shows the whole graphics screen.
constexpr int terminal_min_columns = text_columns;
constexpr int terminal_min_rows = graphics_text_rows;
// The largest size the host takes a terminal to have: the memory ncurses keeps grows with the cells, so a larger
// terminal is used as if it were this size (the screen then stands in its upper left part).
constexpr int terminal_max_columns = 512;
constexpr int terminal_max_rows = 192;

class TerminalHost : public DisplayHost {
 public:
  // Takes over the terminal on standard input and output; returns null with a message in `error`, having written
  // nothing to the terminal, when they are not a terminal, the locale cannot show Unicode, or ncurses does not know
  // the terminal (a terminal of the xterm family whose description is missing is taken over with xterm_stand_in's,
  // saying so on standard error). With `shown` pictures, the terminal is then asked whether it shows them; the
  // screen is a picture where it does.
  static std::unique_ptr<TerminalHost> open(std::string& error, TerminalDisplay shown = TerminalDisplay::pictures);
  // Gives the terminal back as it was (end()).
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Shows the cells that changed and delivers the keys typed; blocks on the terminal while nothing can happen:
  // always for KeyWait::read and KeyWait::wait, and for KeyWait::poll when no key came and nothing changed.
  // reader_closed once a stop signal (SIGINT, SIGQUIT, SIGTERM, SIGHUP) arrived, the terminal is lost, or Esc was
  // pressed while the terminal is too small to show the screen.
  KeyWaitResult await_keys(HostWait& wait) override;
  // Called in each wait once the screen is shown (or had nothing new to show), before the host waits for the
  // reader: where a kept run keeps the keys that led to that screen.
  void on_screen_shown(std::function<void()> shown) { screen_shown_ = std::move(shown); }

  // Leaves the terminal's screen and gives back its modes and signal actions; does nothing the second time.
  void end();

  // Says `line` (about the kept run) on the terminal's last row wherever the screen leaves that row free, from
  // the next frame on; a later line takes its place.
  void say(const std::string& line);

 private:
  TerminalHost() = default;
  std::function<void()> screen_shown_;
  enum class Depth { none, eight, sixteen, palette_256, direct };

  // The modes of a terminal taken over, and the colours it has.
  void take_modes();
  // Asks the terminal whether it shows pictures, and what size its cells are.
  void ask_for_pictures(const char* term);
  void close_key_pipe();
  bool stopping() const;
  bool too_small() const;
  // Shows the screen (or the line asking for a larger terminal); whether any cell was written.
  bool show(const DisplayState& display);
  // Shows the wait's screen with show() and tells the display layer that it has been shown; whether any cell was
  // written.
  bool show_for(HostWait& wait);
  // Reads the terminal and delivers every key that has arrived to the wait (answers to the questions are dropped);
  // whether anything arrived (a key or a size change).
  bool take_input(HostWait& wait);
  // Hands ncurses what its pipe takes of the keys read; whether it took any.
  bool feed_keys();
  // Delivers the keys ncurses reads from its pipe; whether it read any.
  bool deliver_fed_keys(HostWait& wait);
  // Blocks until the terminal has input, changes size, is lost, or a stop signal arrives.
  void block_for_input();
  void take_size_change();
  // Shows the screen as a picture when the terminal shows pictures and the screen fits it; false when the cells
  // must show it. `written`: whether anything was sent.
  bool show_picture(const DisplayState& display, bool& written);
  void write_cell(int y, int x, const TerminalCell& cell);
  // Writes the line of say() on the last row when it is not shown yet and the rows from `free_from` on are free;
  // whether it wrote it.
  bool write_notice_line(int free_from);

  // The steps of showing the screen in cells. Where the screen's cells stand: its text rows, the terminal cells a
  // side for each of its cells, and its upper left terminal cell.
  struct CellPlace {
    int rows = 0, scale = 1, top = 0, left = 0;
  };
  // The line asking for a larger terminal, once (again after a redraw); whether it was written.
  bool show_size_needed();
  // What that line says: the sizes the screen needs in cells and in pixels, the terminal's own, and what to do.
  std::string size_needed_line() const;
  CellPlace cell_place(const DisplayState& display) const;
  // Clears the terminal and forgets the cells shown after a redraw or a change of mode or scale; whether it did.
  bool start_cells_afresh(const DisplayState& display, const CellPlace& place);
  // Writes the cells that differ from what the terminal shows, among those that the changed rows can reach (all of
  // them when `whole`); whether any was written.
  bool write_changed_cells(const DisplayState& display, const CellPlace& place, bool whole);
  // Moves the terminal's cursor to the text cursor (shown on the text screen alone) and sends what was written.
  void place_cursor(const DisplayState& display, const CellPlace& place, bool written);
  int colour_value(int colour) const;
  int pair_of(int colour, int background);

  screen* screen_ = nullptr;
  bool ended_ = false;
  bool lost_ = false;
  bool left_small_ = false;  // Esc pressed while the terminal was too small
  // The terminal's input, read by the program; the keys reach ncurses through a pipe of the program's own.
  TerminalReader reader_;
  FILE* key_input_ = nullptr;
  int key_feed_ = -1;
  int cell_width_ = 0, cell_height_ = 0;  // the terminal's cell in pixels, where it said (0: not said)
  Depth depth_ = Depth::none;
  std::map<std::pair<int, int>, int> pairs_;
  int next_pair_ = 1;

  // What the terminal shows: the cells as last written, and the mode they showed.
  ShownCells shown_cells_;
  int shown_mode_ = -1;
  bool redraw_ = true;
  bool small_line_shown_ = false;
  int cursor_row_ = -1, cursor_column_ = -1, cursor_visibility_ = -1;

  // The picture, where the terminal shows one.
  std::unique_ptr<TerminalPictures> pictures_;
  std::vector<uint8_t> text_screen_;
  bool picture_shown_ = false;

  // The line of say(), and whether the terminal shows it.
  std::wstring notice_;
  bool notice_shown_ = false;
};
