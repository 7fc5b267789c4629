// The screen as a picture in a terminal that shows images: what the terminal
// says it can do, where the picture goes and at what factor, and the escape
// sequences (sixel, or the kitty graphics protocol) that bring the changed
// parts of the screen to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_types.h"

// How the terminal host shows the screen: as text cells, or as a picture where the terminal shows one.
enum class TerminalDisplay { cells, pictures };

enum class PictureProtocol { none, sixel, kitty };

struct TerminalReader;

// What the terminal answered: the picture protocol it speaks and the size of its cells in pixels (0 unknown).
struct TerminalAbilities {
  PictureProtocol protocol = PictureProtocol::none;
  int font_width = 0, font_height = 0;  // one cell of the terminal, in pixels
  int largest_width = 0, largest_height = 0;  // the largest sixel image the terminal draws (0: not said)
  bool answered = false;  // the device attributes came back: every answer before them is in
};

// The bounds of what a terminal may say of itself; a size beyond them is taken as not said. A cell is at most
// 128 x 256 pixels, a sixel image at most 16384 pixels a side, and the picture itself, whatever the terminal
// says, at most 4096 pixels a side (six times the screen's width), so that no answer can make the program take
// more memory or time than a large screen's picture needs.
constexpr int largest_cell_width = 128, largest_cell_height = 256;
constexpr int largest_said_image = 16384;
constexpr int largest_picture_side = 4096;

// Whether a cell of that size in pixels lies within the bounds.
bool cell_size_within_bounds(int width, int height);

// The queries, in the order they are sent: the kitty graphics query (when `graphics_query`), the cell size
// (CSI 16 t), the window's size in pixels (CSI 14 t), the largest sixel image (the graphics attributes' geometry,
// CSI ? 2 ; 1 ; 0 S), and last the primary device attributes, which every terminal answers, so that their answer ends
// the wait.
std::string terminal_queries(bool graphics_query);

// Whether the program runs inside a terminal multiplexer (tmux, screen: TMUX set, or TERM naming one), which
// takes the kitty graphics query for a title of its own and shows no kitty pictures.
bool inside_multiplexer(const char* tmux, const char* term);

// The largest sixel image taken for granted when the terminal does not say (xterm's own bound: of a larger image it
// shows nothing).
constexpr int unsaid_sixel_limit = 1000;

// Reads the terminal's answers to the queries (the answers alone, as the input filter keeps them apart from the
// keys); `columns` and `rows` are the terminal's size in cells, by which a window size in pixels gives the cell
// size. An answer that cannot be read, or whose sizes lie beyond the bounds, says nothing.
TerminalAbilities read_terminal_answers(std::string_view answers, int columns, int rows);

// Asks the terminal what it can do: the queries go to `out`, and the answers are read through `reader` (its
// descriptor in no-echo, no-line-editing mode) until the device attributes' answer comes, `timeout_ms` passes, the
// terminal is lost or a stop signal arrives (`wake_fd` wakes the wait; -1 for none). Keys typed meanwhile stay in
// the reader's keys, in order. The cell size comes from the window size's pixel fields where the answers lack it.
TerminalAbilities ask_terminal(TerminalReader& reader, int out, int timeout_ms, bool graphics_query, int wake_fd);

// How long the terminal has to answer: long enough for a terminal at the far end of a network connection, short
// enough not to be noticed when it answers nothing.
constexpr int terminal_answer_timeout_ms = 400;

// Writes escape sequences to standard output, after what ncurses and stdio have buffered; false when it is lost.
bool send_to_terminal(std::string_view text);

// Where the picture stands: its factor (0 when the screen does not fit at factor 1), its size in pixels, and its
// top-left cell (0-based). The picture is centred on whole cells and leaves the terminal's last row free, so that
// a picture drawn down to its bottom never scrolls the screen; it is no larger than the largest image the
// terminal draws, where it says, nor than largest_picture_side a side.
struct PictureLayout {
  int factor = 0;
  int width = 0, height = 0;  // in terminal pixels
  int left_column = 0, top_row = 0;
};
PictureLayout picture_layout(int columns, int rows, const TerminalAbilities& terminal, int source_width,
                             int source_height);

// A rectangle of the picture in whole terminal cells, counted from the picture's top-left cell.
struct CellRectangle {
  int column = 0, row = 0, columns = 0, rows = 0;
};

// Every row of a screen.
constexpr RowRange all_rows = {0, 1 << 20};

// The rectangles of whole cells that cover every screen pixel differing between `before` and `after` (both
// source_width x source_height colour numbers) among the screen rows `rows` (the others are taken as the same),
// for a picture laid out as `layout` in cells of that size: runs of changed cell rows, each as wide as its changed
// columns; only the cell rows that show some of `rows` are looked at.
std::vector<CellRectangle> changed_rectangles(const uint8_t* before, const uint8_t* after, int source_width,
                                              int source_height, const PictureLayout& layout, int font_width,
                                              int font_height, RowRange rows = all_rows);

// The picture's pixels in a rectangle of whole cells, enlarged by the layout's factor, as colour numbers: the
// rectangle's width and height in pixels (clipped to the picture) in `width` and `height`.
std::vector<uint8_t> enlarged_part(const uint8_t* colours, int source_width, const PictureLayout& layout,
                                   const CellRectangle& part, int font_width, int font_height, int& width,
                                   int& height);

// The kitty graphics protocol: the picture sent whole as image `id`, placed at the cursor without moving it, and
// a part of it sent again into the image's frame; as a PNG with the sixteen colours as its palette (a quarter of
// RGB through zlib), base64 in chunks of 4096, with the terminal's answers switched off.
std::string kitty_whole_picture(const std::vector<uint8_t>& colours, int width, int height, int id);
std::string kitty_picture_part(const std::vector<uint8_t>& colours, int width, int height, int x, int y, int id);

// The sixel encoder (libsixel with the sixteen colours as its fixed palette): a resource the encoder keeps.
class SixelEncoder {
 public:
  // Null when libsixel cannot make its objects.
  static std::unique_ptr<SixelEncoder> make();
  ~SixelEncoder();
  SixelEncoder(const SixelEncoder&) = delete;
  SixelEncoder& operator=(const SixelEncoder&) = delete;
  // The sixel image of colour numbers, `width` x `height`, with the bits it leaves clear keeping what the terminal
  // shows (so that a last band of fewer than six rows paints only its own); "" when libsixel fails.
  std::string encode(const std::vector<uint8_t>& colours, int width, int height);

 private:
  SixelEncoder() = default;
  struct sixel_output* output_ = nullptr;
  struct sixel_dither* dither_ = nullptr;
  std::string buffer_;
};

// The picture as the terminal shows it: what was sent last and where, so that after a change only the changed
// cells' part goes again.
class TerminalPictures {
 public:
  // Null when the terminal shows no pictures (or its cell size is unknown) or the encoder cannot be made.
  static std::unique_ptr<TerminalPictures> make(const TerminalAbilities& abilities);
  // Whether a screen of that size fits a terminal of `columns` x `rows` cells at factor 1 or more.
  bool fits(int columns, int rows, int source_width, int source_height) const;
  // The escape sequences that bring the terminal from what it shows to the screen's colour numbers, which differ
  // from the colours sent last only in the screen rows `changed`; the whole picture after `redraw` (the terminal
  // cleared) or a change of size or layout.
  std::string update(const uint8_t* colours, int source_width, int source_height, int columns, int rows, bool redraw,
                     RowRange changed = all_rows);
  // Whether the picture last sent was of a screen of that size (a screen of another size is sent whole, on a
  // cleared terminal).
  bool shows(int source_width, int source_height) const {
    return source_width == shown_width_ && source_height == shown_height_;
  }
  // What ends the picture when the terminal is given back (the kitty protocol's images deleted).
  std::string farewell() const;
  PictureProtocol protocol() const { return abilities_.protocol; }

 private:
  TerminalPictures() = default;
  std::string send_part(const uint8_t* colours, int source_width, const CellRectangle& part);

  TerminalAbilities abilities_;
  std::unique_ptr<SixelEncoder> sixel_;
  std::vector<uint8_t> shown_;
  int shown_width_ = 0, shown_height_ = 0;
  PictureLayout layout_;
};
