#define NCURSES_WIDECHAR 1
#include "host/terminal/terminal_host.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "display/display.h"
#include "display/display_host.h"
#include "display/font.h"
#include "host/common/key_translation.h"
#include "host/common/key_wait.h"
#include "host/common/quoting.h"
#include "host/common/screen_colours.h"
#include "host/common/standard_output.h"
#include "host/common/stop_signals.h"
#include "host/terminal/terminal_description.h"
#include "host/terminal/terminal_input.h"

namespace {

// ncurses waits this long after Esc for the rest of a key's sequence. The program reads the terminal itself and
// hands ncurses a key's sequence whole, a lone Esc once it has waited lone_escape_hold_ms for more: ncurses need
// hardly wait.
constexpr int escape_delay_ms = 5;

// The signals that end a run (Ctrl+C's SIGINT and Ctrl+\\'s SIGQUIT among them), and the size change, which
// only wakes the wait. They are caught before ncurses starts, so that it installs none of its own for them.
constexpr CaughtSignal caught_signals[] = {
    {SIGINT, true}, {SIGQUIT, true}, {SIGTERM, true}, {SIGHUP, true}, {SIGWINCH, false}};
constexpr int caught_count = sizeof caught_signals / sizeof caught_signals[0];

// The terminal's size as it reports it, or failing that as LINES and COLUMNS say; 0 where neither tells.
void reported_size(int& rows, int& columns) {
  rows = columns = 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row, columns = size.ws_col;
    return;
  }
  auto number = [](const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? static_cast<int>(std::min(value, 1L << 20)) : 0;
  };
  rows = number("LINES"), columns = number("COLUMNS");
}

// Fixes the size ncurses starts with, through LINES and COLUMNS (which it takes over the terminal's report): the
// terminal's own size, bounded, so that neither a huge terminal nor a stale LINES or COLUMNS decides it.
void bound_starting_size() {
  int rows, columns;
  reported_size(rows, columns);
  if (rows <= 0 || columns <= 0) {
    unsetenv("LINES");
    unsetenv("COLUMNS");
    return;
  }
  setenv("LINES", std::to_string(std::min(rows, terminal_max_rows)).c_str(), 1);
  setenv("COLUMNS", std::to_string(std::min(columns, terminal_max_columns)).c_str(), 1);
}

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The host keys of the terminal's function keys.
struct KeyCodeKey {
  int code;
  HostKey key;
};
const KeyCodeKey key_code_keys[] = {
    {KEY_UP, HostKey::arrow_up},   {KEY_DOWN, HostKey::arrow_down}, {KEY_LEFT, HostKey::arrow_left},
    {KEY_RIGHT, HostKey::arrow_right}, {KEY_HOME, HostKey::home},   {KEY_END, HostKey::end},
    {KEY_PPAGE, HostKey::page_up}, {KEY_NPAGE, HostKey::page_down}, {KEY_IC, HostKey::insert},
    {KEY_DC, HostKey::del},        {KEY_BACKSPACE, HostKey::backspace}, {KEY_ENTER, HostKey::enter},
    {KEY_A1, HostKey::home},       {KEY_A3, HostKey::page_up},      {KEY_B2, HostKey::numpad_5},
    {KEY_C1, HostKey::end},        {KEY_C3, HostKey::page_down},
};

// The host key of a terminal's key code: the keys above and F1-F10; other codes mean nothing.
HostKey key_code_key(int code) {
  for (int n = 1; n <= 10; ++n)
    if (code == KEY_F(n)) return function_key(n);
  for (const KeyCodeKey& named : key_code_keys)
    if (named.code == code) return named.key;
  return HostKey::unidentified;
}

// Delivers one key going down, and the text it types if the translation takes it.
void deliver(HostWait& wait, const HostKeyDown& key, std::string_view text) {
  HostKeyDownResult result = translate_key_down(key);
  for (const KeyEvent& event : result.events) wait.press_key(event);
  if (result.takes_text)
    for (const KeyEvent& event : translate_text(text, false)) wait.press_key(event);
}

// A character the terminal delivered: control characters are the keys that make them.
void deliver_character(HostWait& wait, wint_t c, bool alt) {
  HostKeyDown key;
  key.left_alt = alt;
  switch (c) {
    case 27: key.key = HostKey::escape; break;
    case '\r':
    case '\n': key.key = HostKey::enter; break;
    case 8:
    case 127: key.key = HostKey::backspace; break;
    case '\t': key.key = HostKey::tab; break;
    case ' ': key.key = HostKey::space; break;
    default:
      if (c >= 1 && c <= 26) {
        key.letter = static_cast<char>('a' + c - 1);
        key.key = letter_key(key.letter);
        key.ctrl = true;
      } else if (c < 32) {
        return;  // Ctrl with a key that is no letter
      } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        key.letter = static_cast<char>(c | 0x20);
        key.key = letter_key(key.letter);
      } else {
        key.key = HostKey::typing;
      }
  }
  std::string text;
  append_utf8(text, static_cast<uint32_t>(c));
  deliver(wait, key, text);
}

void deliver_key_code(HostWait& wait, int code, bool alt) {
  HostKeyDown key;
  key.key = key_code_key(code);
  if (key.key == HostKey::unidentified) return;
  key.left_alt = alt;
  deliver(wait, key, "");
}

// The terminal's name, where standard input and output are a terminal that the screen can be shown in (taking the
// environment's character type, or C.UTF-8 where that is not UTF-8); else null, with what is missing in `error`.
// Nothing is written to the terminal.
const char* usable_terminal(std::string& error) {
  bool input = isatty(STDIN_FILENO) != 0, output = isatty(STDOUT_FILENO) != 0;
  if (!input || !output) {
    error = !input && !output ? "standard input and output are not a terminal"
            : !input          ? "standard input is not a terminal"
                              : "standard output is not a terminal";
    return nullptr;
  }
  // Only the character type follows the environment: numbers keep the program's own format.
  std::setlocale(LC_CTYPE, "");
  if (!utf8_locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!utf8_locale()) {
    error = "the locale's character set is not UTF-8, which the screen's characters need";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set";
    return nullptr;
  }
  if (!terminal_addresses_cursor(term)) {
    error = "the terminal " + quoted_input(term) + " cannot move its cursor, which the screen needs";
    return nullptr;
  }
  return term;
}

// The description the terminal `term` is taken over with, said in one line on standard error when it stands in for
// the terminal's own; "" with the reason in `error` when ncurses has none.
std::string chosen_description(const char* term, std::string& error) {
  std::string description = terminal_description_for(term);
  if (description.empty()) {
    error = "ncurses does not know the terminal " + quoted_input(term);
  } else if (description != term) {
    std::fprintf(stderr, "torval-quine: ncurses has no description of the terminal %s; using %s's instead\n",
                 quoted_input(term).c_str(), description.c_str());
  }
  return description;
}

// The pipe through which the keys the program read reach ncurses: its read end as ncurses' input, its write end
// (which never blocks) for the keys. False when it cannot be made.
bool open_key_pipe(FILE*& read_end, int& write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  read_end = fdopen(ends[0], "r");
  if (read_end == nullptr) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  write_end = ends[1];
  return true;
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::open(std::string& error, TerminalDisplay shown) {
  const char* term = usable_terminal(error);
  if (term == nullptr) return nullptr;
  const std::string description = chosen_description(term, error);
  if (description.empty()) return nullptr;
  if (!catch_signals(caught_signals, caught_count)) {
    int failure = errno;
    restore_caught_signals();
    error = std::string("cannot make a pipe: ") + std::strerror(failure);
    return nullptr;
  }
  bound_starting_size();
  std::unique_ptr<TerminalHost> host(new TerminalHost());
  if (!open_key_pipe(host->key_input_, host->key_feed_)) {
    int failure = errno;
    host->ended_ = true;
    restore_caught_signals();
    error = std::string("cannot make a pipe: ") + std::strerror(failure);
    return nullptr;
  }
  // ncurses reads only the keys the program hands it: the program itself reads the terminal.
  host->screen_ = newterm(description.c_str(), stdout, host->key_input_);
  if (host->screen_ == nullptr) {
    host->ended_ = true;
    host->close_key_pipe();
    restore_caught_signals();
    error = "ncurses does not know the terminal " + quoted_input(term);
    return nullptr;
  }
  host->take_modes();
  host->reader_.in = STDIN_FILENO;
  if (shown == TerminalDisplay::pictures) host->ask_for_pictures(term);
  return host;
}

void TerminalHost::take_modes() {
  set_escdelay(escape_delay_ms);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  // A screen is written whole, whatever keys wait.
  typeahead(-1);
  if (has_colors() && start_color() == OK) {
    depth_ = COLORS >= 0x1000000 ? Depth::direct
             : COLORS >= 256     ? Depth::palette_256
             : COLORS >= 16      ? Depth::sixteen
             : COLORS >= 8       ? Depth::eight
                                 : Depth::none;
  }
}

void TerminalHost::ask_for_pictures(const char* term) {
  // The screen is cleared first, so that a terminal that takes the questions for text prints them where the first
  // frame clears them again.
  wrefresh(stdscr);
  TerminalAbilities abilities = ask_terminal(reader_, STDOUT_FILENO, terminal_answer_timeout_ms,
                                             !inside_multiplexer(std::getenv("TMUX"), term), wake_pipe_fd());
  clearok(stdscr, TRUE);
  cell_width_ = abilities.font_width, cell_height_ = abilities.font_height;
  pictures_ = TerminalPictures::make(abilities);
}

void TerminalHost::close_key_pipe() {
  if (key_input_ != nullptr) std::fclose(key_input_);
  if (key_feed_ >= 0) close(key_feed_);
  key_input_ = nullptr;
  key_feed_ = -1;
}

TerminalHost::~TerminalHost() { end(); }

void TerminalHost::end() {
  if (ended_) return;
  ended_ = true;
  if (pictures_ && picture_shown_) send_to_terminal(pictures_->farewell());
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  close_key_pipe();
  restore_caught_signals();
}

bool TerminalHost::stopping() const { return stop_signal_received() || lost_ || left_small_; }

bool TerminalHost::too_small() const { return LINES < terminal_min_rows || COLS < terminal_min_columns; }

bool TerminalHost::show_for(HostWait& wait) {
  bool written = show(wait.display());
  wait.screen_shown();
  return written;
}

KeyWaitResult TerminalHost::await_keys(HostWait& wait) {
  // The terminal's steps: nothing can change until the terminal has something to say, so a poll that has written
  // nothing waits for it once. The wait's first show is where a kept run keeps the keys that led to the screen.
  struct TerminalSteps : WaitSteps {
    TerminalHost& host;
    explicit TerminalSteps(TerminalHost& terminal) : host(terminal) {}
    bool stopping() override { return host.stopping(); }
    bool show(HostWait& shown) override { return host.show_for(shown); }
    void first_shown() override {
      if (host.screen_shown_) host.screen_shown_();
    }
    void take_input(HostWait& taken) override { host.take_input(taken); }
    bool block(HostWait&) override {
      host.block_for_input();
      return true;
    }
  } steps(*this);
  return run_key_wait(wait, steps);
}

void TerminalHost::take_size_change() {
  int rows, columns;
  reported_size(rows, columns);
  if (rows > 0 && columns > 0) resizeterm(std::min(rows, terminal_max_rows), std::min(columns, terminal_max_columns));
  redraw_ = true;
}

bool TerminalHost::take_input(HostWait& wait) {
  bool arrived = false;
  if (take_wake_signal(SIGWINCH)) take_size_change(), arrived = true;
  read_terminal_input(reader_);
  // Answers that come after the questions' time (a slow link) are answers still: never keys.
  reader_.waiting.answers.clear();
  for (;;) {
    const bool fed = feed_keys();
    arrived = deliver_fed_keys(wait) || arrived;
    if (!fed || reader_.waiting.keys.empty()) break;
  }
  if (reader_.lost) lost_ = true;
  return arrived;
}

bool TerminalHost::feed_keys() {
  // Whole keys, a pipe's atomic write at a time: a write that filled the pipe part way could leave half a key at
  // its end, which ncurses would take for other keys (an arrow for Esc, [ and a letter) or drop (half a character).
  std::string& keys = reader_.waiting.keys;
  bool fed = false;
  while (!keys.empty()) {
    ssize_t n = write(key_feed_, keys.data(), whole_keys_length(keys, PIPE_BUF));
    if (n <= 0) break;  // the pipe is full until ncurses reads it
    keys.erase(0, static_cast<size_t>(n));
    fed = true;
  }
  return fed;
}

bool TerminalHost::deliver_fed_keys(HostWait& wait) {
  bool arrived = false;
  wint_t c = 0;
  int kind;
  while ((kind = wget_wch(stdscr, &c)) != ERR) {
    arrived = true;
    if (kind == KEY_CODE_YES && c == KEY_RESIZE) {
      redraw_ = true;
      continue;
    }
    if (too_small() && !(kind == OK && c == 27)) continue;
    bool alt = false;
    if (kind == OK && c == 27) {
      // Esc with another key right behind it, in the same burst, is that key with Alt, as terminals send it.
      wint_t next = 0;
      int next_kind = wget_wch(stdscr, &next);
      if (next_kind == ERR) {
        // Too small a terminal leaves on Esc, as the magazine's own Esc would; other keys it drops, since the
        // reader cannot see what they would do.
        if (too_small()) left_small_ = true;
        else deliver_character(wait, 27, false);
        continue;
      }
      if (too_small()) {
        if (next_kind == OK && next == 27) left_small_ = true;  // Esc twice
        continue;
      }
      if (next_kind == OK && next == 27) {
        deliver_character(wait, 27, false);
        unget_wch(27);
        continue;
      }
      kind = next_kind, c = next, alt = true;
    }
    if (kind == KEY_CODE_YES) deliver_key_code(wait, static_cast<int>(c), alt);
    else deliver_character(wait, c, alt);
  }
  return arrived;
}

void TerminalHost::block_for_input() {
  if (stop_signal_received() || wake_signal_pending(SIGWINCH) || !reader_.waiting.keys.empty()) return;
  // A signal ends the wait too: its flag tells what happened.
  if (wait_for_terminal_input(reader_, wake_pipe_fd(), -1)) drain_wake_pipe();
}

int TerminalHost::colour_value(int colour) const {
  switch (depth_) {
    case Depth::direct: return static_cast<int>(palette_rgb_value(colour));
    case Depth::palette_256: return nearest_256_colour(colour);
    case Depth::sixteen: return (colour & 8) + ansi_colour(colour);
    case Depth::eight:
    case Depth::none: return ansi_colour(colour);
  }
  return 0;
}

int TerminalHost::pair_of(int colour, int background) {
  if (depth_ == Depth::none) return 0;
  int ink = colour_value(colour), paper = colour_value(depth_ == Depth::eight ? background & 7 : background);
  auto found = pairs_.find({ink, paper});
  if (found != pairs_.end()) return found->second;
  // A pair past the terminal's last is refused by ncurses itself.
  if (init_extended_pair(next_pair_, ink, paper) != OK) return 0;
  pairs_[{ink, paper}] = next_pair_;
  return next_pair_++;
}

void TerminalHost::write_cell(int y, int x, const TerminalCell& cell) {
  attr_t attributes = A_NORMAL;
  if (cell.blink) attributes |= A_BLINK;
  if (cell.underline) attributes |= A_UNDERLINE;
  if (depth_ == Depth::eight && (cell.colour & 8) != 0) attributes |= A_BOLD;
  if (depth_ == Depth::none) {
    MonochromeLook look = monochrome_look(cell);
    if (look.bold) attributes |= A_BOLD;
    if (look.reverse) attributes |= A_REVERSE;
  }
  int pair = pair_of(cell.colour, cell.background);
  wchar_t text[2] = {static_cast<wchar_t>(cell.character), L'\0'};
  if (wcwidth(text[0]) != 1) text[0] = L'?';
  cchar_t shown{};
  setcchar(&shown, text, attributes, 0, &pair);
  mvwadd_wch(stdscr, y, x, &shown);
}

void TerminalHost::say(const std::string& line) {
  // The terminal's characters, each one cell wide; others are shown as '?'.
  notice_.clear();
  std::mbstate_t state{};
  for (size_t at = 0; at < line.size();) {
    wchar_t c = L'?';
    size_t length = std::mbrtowc(&c, line.data() + at, line.size() - at, &state);
    if (length == 0 || length > line.size() - at) length = 1, c = L'?', state = {};
    if (wcwidth(c) != 1) c = L'?';
    notice_ += c;
    at += length;
  }
  notice_shown_ = false;
  // A picture is sent whole again, with the line under it.
  if (picture_shown_) redraw_ = true;
}

bool TerminalHost::write_notice_line(int free_from) {
  if (notice_.empty() || notice_shown_ || LINES - 1 < free_from || COLS < 1) return false;
  wattrset(stdscr, A_NORMAL);
  wmove(stdscr, LINES - 1, 0);
  wclrtoeol(stdscr);
  // A line longer than the row ends in an ellipsis at the row's last cell, so that a cut word does not read as
  // the line's end ("…; starting" of "starting afresh"); the whole line is said again under the exit page.
  const int length = static_cast<int>(notice_.size());
  mvwaddnwstr(stdscr, LINES - 1, 0, notice_.c_str(), length > COLS ? COLS - 1 : length);
  if (length > COLS) {
    const wchar_t more[2] = {wcwidth(L'\u2026') == 1 ? L'\u2026' : L'>', L'\0'};
    mvwaddnwstr(stdscr, LINES - 1, COLS - 1, more, 1);
  }
  notice_shown_ = true;
  return true;
}

bool TerminalHost::show(const DisplayState& display) {
  bool picture_written = false;
  if (pictures_ && show_picture(display, picture_written)) return picture_written;
  if (too_small()) return show_size_needed();
  small_line_shown_ = false;
  const CellPlace place = cell_place(display);
  const bool afresh = start_cells_afresh(display, place);
  if (afresh) notice_shown_ = false;
  bool written = write_changed_cells(display, place, afresh) || afresh;
  written = write_notice_line(place.top + place.rows * place.scale) || written;
  place_cursor(display, place, written);
  return written;
}

bool TerminalHost::show_size_needed() {
  if (small_line_shown_ && !redraw_) return false;
  redraw_ = false;
  small_line_shown_ = true;
  shown_mode_ = -1;
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  const std::string text = size_needed_line();
  const char* line = text.c_str();
  // One line where it fits, else broken at spaces.
  int y = 0;
  for (const char* rest = line; *rest != '\0' && y < LINES; ++y) {
    int length = static_cast<int>(std::strlen(rest));
    int take = length;
    if (length > COLS) {
      take = COLS;
      while (take > 0 && rest[take] != ' ') --take;
      if (take == 0) take = COLS;
    }
    mvwaddnstr(stdscr, y, 0, rest, take);
    rest += take;
    while (*rest == ' ') ++rest;
  }
  curs_set(1);
  cursor_visibility_ = -1;
  wrefresh(stdscr);
  return true;
}

std::string TerminalHost::size_needed_line() const {
  // The terminal's size in pixels: its cells by the cell size it answered, else its window's as the system says.
  int width = cell_width_ * COLS, height = cell_height_ * LINES;
  winsize size{};
  if ((width <= 0 || height <= 0) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
    width = size.ws_xpixel, height = size.ws_ypixel;
  char pixels[64] = "";
  // Where pictures are not shown, pixels enough for one are no help, and the line says why.
  if (width > 0 && height > 0)
    std::snprintf(pixels, sizeof pixels, " (%d x %d pixels%s)", width, height, pictures_ ? "" : ", without pictures");
  char line[320];
  std::snprintf(line, sizeof line,
                "The magazine needs %d x %d cells, or %d x %d pixels where the terminal shows pictures; this one is "
                "%d x %d cells%s. Make the window larger or the font smaller. Esc or Ctrl+C leaves.",
                terminal_min_columns, terminal_min_rows, screen_width, screen_height, COLS, LINES, pixels);
  return line;
}

TerminalHost::CellPlace TerminalHost::cell_place(const DisplayState& display) const {
  CellPlace place;
  place.rows = screen_mode(display) == graphics_mode ? graphics_text_rows : text_mode_rows;
  // A terminal twice the screen's size shows each cell of the graphics screen as 2 x 2 of its own.
  place.scale = screen_mode(display) == graphics_mode && COLS >= 2 * text_columns && LINES >= 2 * place.rows ? 2 : 1;
  place.top = (LINES - place.rows * place.scale) / 2;
  place.left = (COLS - text_columns * place.scale) / 2;
  return place;
}

bool TerminalHost::start_cells_afresh(const DisplayState& display, const CellPlace& place) {
  if (!redraw_ && screen_mode(display) == shown_mode_ && place.scale == shown_cells_.scale) return false;
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  if (redraw_) clearok(stdscr, TRUE);
  start_shown_cells(shown_cells_, place.rows, place.scale);
  shown_mode_ = screen_mode(display);
  redraw_ = false;
  return true;
}

bool TerminalHost::write_changed_cells(const DisplayState& display, const CellPlace& place, bool whole) {
  // Only the cells whose reading the changed rows can reach are read again.
  const RowRange rows =
      whole ? RowRange{1, place.rows} : text_rows_to_read(screen_mode(display), changed_rows(display));
  const std::vector<CellWrite> writes = update_shown_cells(display, shown_cells_, rows);
  for (const CellWrite& write : writes) write_cell(place.top + write.y, place.left + write.x, write.cell);
  return !writes.empty();
}

void TerminalHost::place_cursor(const DisplayState& display, const CellPlace& place, bool written) {
  // The cursor stands at the text cursor; only the text screen shows it.
  int cursor_row = std::min(text_cursor_row(display), place.rows);
  int cursor_column = std::min(text_cursor_column(display), text_columns);
  int visibility = screen_mode(display) == graphics_mode ? 0 : 1;
  bool cursor_moved = cursor_row != cursor_row_ || cursor_column != cursor_column_ || visibility != cursor_visibility_;
  if (visibility != cursor_visibility_) curs_set(visibility);
  cursor_row_ = cursor_row, cursor_column_ = cursor_column, cursor_visibility_ = visibility;
  if (written || cursor_moved) {
    wmove(stdscr, place.top + cursor_row - 1, place.left + cursor_column - 1);
    wrefresh(stdscr);
  }
}
