/*
 * Asks the terminal what images it can draw, then turns the screen's colour numbers into escape
 * sequences that show it as an enlarged picture. The answers collected by ask_terminal become a
 * TerminalAbilities, from which TerminalPictures::make builds the object that holds the picture's
 * state. Each update lays the picture out, compares the new colours with the ones sent last,
 * enlarges the cells that changed and encodes them for kitty or sixel. Update only returns the
 * text and at once records it as shown, so the caller has to write each result out, in order, or
 * later differences are taken against a picture the terminal does not have.
 */
#include "host/terminal/terminal_pictures.h"

#include <poll.h>
#include <sixel/sixel.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/common/picture.h"
#include "host/common/screen_colours.h"
#include "host/common/stop_signals.h"
#include "host/terminal/terminal_input.h"

std::string terminal_queries(bool graphics_query) {
  // The image number 31 comes back in the reply, and read_one_answer compares that reply byte for
  // byte, so the two must change together.
  std::string queries = graphics_query ? "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" : "";
  return queries + "\x1b[16t\x1b[14t\x1b[?2;1;0S\x1b[c";
}

bool inside_multiplexer(const char* tmux, const char* term) {
  std::string_view name = term != nullptr ? term : "";
  // An empty TMUX counts as unset. TERM is compared by its beginning, so that "tmux-256color" and
  // "screen.xterm-256color" match too.
  return (tmux != nullptr && *tmux != '\0') || name.substr(0, 4) == "tmux" || name.substr(0, 6) == "screen";
}

namespace {

// The numbers of a CSI answer ending in `final` whose parameters start right after `from`; empty when there is
// none.
std::vector<int> csi_numbers(std::string_view text, size_t from, char final, size_t& end) {
  // Reads "6;20;10t" with final 't' as {6, 20, 10}. `end` is written only on success, so a caller
  // that starts it at 0 can tell an answer that was read from one that was not.
  std::vector<int> numbers;
  int value = 0;
  bool digits = false;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      digits = true;
      // Stopping here keeps the next multiplication by ten within an int, however many digits
      // arrive.
      if (value > 1000000) return {};
    } else if (c == ';') {
      numbers.push_back(digits ? value : 0);
      value = 0, digits = false;
    } else if (c == final) {
      // The last number is pushed even when it has no digits, as 0, so a successful result holds
      // at least one number. read_one_answer relies on this when it steps past the first.
      numbers.push_back(digits ? value : 0);
      end = i + 1;
      return numbers;
    } else {
      return {};
    }
  }
  return {};
}

// A write may take only part of the text, so the rest is tried again, as is a write that a signal
// interrupted. Any other error, or a write of nothing, ends the loop with false instead of
// spinning.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

const char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const uint8_t* bytes, size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Three bytes make a 24-bit group, cut into four 6-bit digits. Bytes missing at the end count
    // as zero bits and their digits become '=': the single byte 0xFF gives the digits 63 and 48,
    // so "/w==".
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < size) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < size) group |= bytes[i + 2];
    out += base64_digits[(group >> 18) & 63];
    out += base64_digits[(group >> 12) & 63];
    out += i + 1 < size ? base64_digits[(group >> 6) & 63] : '=';
    out += i + 2 < size ? base64_digits[group & 63] : '=';
  }
  return out;
}

// The colour numbers as a PNG with the sixteen colours as its palette.
std::vector<uint8_t> palette_png(const std::vector<uint8_t>& colours, int width, int height) {
  std::string png;
  if (!encode_png(colours, width, height, png)) return {};
  return std::vector<uint8_t>(png.begin(), png.end());
}

// One command of the kitty graphics protocol with its payload in chunks of 4096 base64 characters, the keys on
// the first chunk and m=1 on every chunk but the last.
std::string kitty_command(const std::string& keys, const std::vector<uint8_t>& payload) {
  constexpr size_t chunk = 4096;
  std::string data = base64(payload.data(), payload.size());
  std::string out;
  size_t at = 0;
  do {
    // 10000 characters go out as 4096, 4096 and 1808. The chunk size is a multiple of four, so no
    // group of base64 digits is split between two chunks.
    size_t n = std::min(chunk, data.size() - at);
    bool last = at + n >= data.size();
    out += "\x1b_G";
    if (at == 0) out += keys + ",";
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, n);
    out += "\x1b\\";
    at += n;
  } while (at < data.size());
  return out;
}

std::string cursor_to(int row, int column) {
  char text[32];
  // Rows and columns are counted from 0 in this program and from 1 by the terminal.
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  return text;
}

// libsixel calls this with each piece of its output. `target` is the encoder's buffer_, and
// appending keeps the sequence start that encode has already put there.
int write_to_string(char* data, int size, void* target) {
  static_cast<std::string*>(target)->append(data, static_cast<size_t>(size));
  return size;
}

}  // namespace

bool cell_size_within_bounds(int width, int height) {
  // A size that passes is at least 1 x 1, so the layout code can divide by it.
  return width >= 1 && width <= largest_cell_width && height >= 1 && height <= largest_cell_height;
}

namespace {

// One answer read into `abilities`; where the answer ends. `kitty` and `sixel`: what the answers say so far.
size_t read_one_answer(std::string_view rest, int columns, int rows, TerminalAbilities& abilities, bool& kitty,
                       bool& sixel) {
  // Each path returns at least 1 for a non-empty `rest`, which is what ends the caller's loop.
  // `end` stays 0 until one of the csi_numbers calls succeeds, and the search for the next Esc
  // starts at 1 so as not to find the one at the front again.
  size_t end = 0;
  if (rest.substr(0, 3) == "\x1b_G") {
    // A graphics answer, whatever it says, ends with the string terminator.
    size_t terminator = rest.find("\x1b\\");
    if (terminator == std::string_view::npos) return rest.size();
    // Only this exact reply counts as a yes, and a later graphics answer does not take an earlier
    // yes back.
    kitty = kitty || rest.substr(0, terminator) == "\x1b_Gi=31;OK";
    return terminator + 2;
  }
  if (rest.substr(0, 3) == "\x1b[?") {
    std::vector<int> geometry = csi_numbers(rest, 3, 'S', end);
    // The four numbers are the item asked for (2), the status (0 for success), the width and the
    // height: "2;0;1000;800" gives 1000 x 800.
    if (geometry.size() == 4 && geometry[0] == 2 && geometry[1] == 0 && geometry[2] >= 1 &&
        geometry[2] <= largest_said_image && geometry[3] >= 1 && geometry[3] <= largest_said_image)
      abilities.largest_width = geometry[2], abilities.largest_height = geometry[3];
    // A geometry answer with a failure status or sizes out of bounds is still consumed here,
    // without being recorded.
    if (end > 0) return end;
    std::vector<int> attributes = csi_numbers(rest, 3, 'c', end);
    if (!attributes.empty()) {
      abilities.answered = true;
      // The first number is the terminal's class; those after it its features, 4 the sixel graphics.
      sixel = std::find(attributes.begin() + 1, attributes.end(), 4) != attributes.end();
    }
  } else if (rest.substr(0, 2) == "\x1b[") {
    std::vector<int> size = csi_numbers(rest, 2, 't', end);
    // The terminal gives the height before the width, hence the swapped indexes: "6;20;10" is a
    // cell 10 wide and 20 high.
    if (size.size() == 3 && size[0] == 6 && cell_size_within_bounds(size[2], size[1])) {
      // The window's size only fills in for a cell size not yet known, while a direct cell size
      // overwrites whatever is there. With 80 x 24 cells, "4;480;800" gives cells of 800 / 80 = 10
      // by 480 / 24 = 20.
      abilities.font_height = size[1], abilities.font_width = size[2];
    } else if (size.size() == 3 && size[0] == 4 && abilities.font_width == 0 && columns > 0 && rows > 0 &&
               cell_size_within_bounds(size[2] / columns, size[1] / rows)) {
      abilities.font_height = size[1] / rows, abilities.font_width = size[2] / columns;
    }
  }
  if (end > 0) return end;
  // Not an answer that can be read: skipped to the next sequence.
  size_t next = rest.find('\x1b', 1);
  return next == std::string_view::npos ? rest.size() : next;
}

}  // namespace

TerminalAbilities read_terminal_answers(std::string_view answers, int columns, int rows) {
  TerminalAbilities abilities;
  bool kitty = false, sixel = false;
  for (size_t at = 0; at < answers.size();)
    at += read_one_answer(answers.substr(at), columns, rows, abilities, kitty, sixel);
  // Kitty wins where the terminal answers to both protocols.
  abilities.protocol = kitty ? PictureProtocol::kitty : sixel ? PictureProtocol::sixel : PictureProtocol::none;
  if (abilities.protocol == PictureProtocol::sixel && abilities.largest_width == 0) {
    // A sixel terminal that does not say how large an image it draws may draw none larger than xterm's own
    // bound, and show nothing of a larger one.
    abilities.largest_width = unsaid_sixel_limit, abilities.largest_height = unsaid_sixel_limit;
  }
  return abilities;
}

TerminalAbilities ask_terminal(TerminalReader& reader, int out, int timeout_ms, bool graphics_query, int wake_fd) {
  // When the queries cannot be written there is nothing to wait for, but the window size below may
  // still give the cell size.
  if (write_all(out, terminal_queries(graphics_query))) {
    const long long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
      // Reading comes before the checks, so that answers already waiting are counted even when the
      // time is up.
      read_terminal_input(reader);
      if (holds_device_attributes(reader.waiting.answers) || reader.lost || stop_signal_received()) break;
      long long left = deadline - monotonic_ms();
      if (left <= 0) break;
      // The wake pipe is emptied, since a byte left in it would make the next wait return at once.
      // The stop signal itself is noticed at the top of the next round.
      if (wait_for_terminal_input(reader, wake_fd, static_cast<int>(left))) drain_wake_pipe();
    }
  }
  // Zeroed first, so that a failed ioctl leaves 0 columns and rows, which both uses below test
  // before dividing.
  winsize size{};
  ioctl(out, TIOCGWINSZ, &size);
  TerminalAbilities abilities = read_terminal_answers(reader.waiting.answers, size.ws_col, size.ws_row);
  // The answers are used up here, so that a later round of questions does not read them again. The
  // keys stay.
  reader.waiting.answers.clear();
  if (abilities.font_width == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      cell_size_within_bounds(size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row)) {
    abilities.font_width = size.ws_xpixel / size.ws_col;
    abilities.font_height = size.ws_ypixel / size.ws_row;
  }
  return abilities;
}

bool send_to_terminal(std::string_view text) {
  std::fflush(stdout);
  return write_all(STDOUT_FILENO, text);
}

PictureLayout picture_layout(int columns, int rows, const TerminalAbilities& terminal, int source_width,
                             int source_height) {
  PictureLayout layout;
  int font_width = terminal.font_width, font_height = terminal.font_height;
  if (columns < 1 || rows < 2 || font_width < 1 || font_height < 1 || source_width < 1 || source_height < 1)
    return layout;
  // Multiplied as long long, so that a huge terminal size cannot overflow an int before the bound
  // is applied.
  long long wide = std::min(1LL * columns * font_width, 1LL * largest_picture_side);
  long long high = std::min(1LL * (rows - 1) * font_height, 1LL * largest_picture_side);
  if (terminal.largest_width > 0 && terminal.largest_height > 0)
    wide = std::min(wide, 1LL * terminal.largest_width), high = std::min(high, 1LL * terminal.largest_height);
  // The factor is a whole number, the smaller of the two that fit. A 640 x 400 screen in 200 x 50
  // cells of 10 x 20 has 2000 x 980 pixels to use, which allows 3 across and 2 down, so 2: a
  // picture of 1280 x 800.
  int factor = static_cast<int>(std::min(wide / source_width, high / source_height));
  if (factor < 1) return layout;
  layout.factor = factor;
  layout.width = source_width * factor;
  layout.height = source_height * factor;
  // Rounded up, as a partly filled cell is still taken. The 1280 x 800 picture above takes 128
  // columns and 40 rows, and so starts at column (200 - 128) / 2 = 36 and row (49 - 40) / 2 = 4.
  int picture_columns = (layout.width + font_width - 1) / font_width;
  int picture_rows = (layout.height + font_height - 1) / font_height;
  layout.left_column = (columns - picture_columns) / 2;
  layout.top_row = (rows - 1 - picture_rows) / 2;
  return layout;
}

std::vector<CellRectangle> changed_rectangles(const uint8_t* before, const uint8_t* after, int source_width,
                                              int source_height, const PictureLayout& layout, int font_width,
                                              int font_height, RowRange rows) {
  std::vector<CellRectangle> parts;
  // Clamped before anything is multiplied by the factor, since all_rows reaches far below any real
  // screen.
  rows = {std::max(rows.top, 0), std::min(rows.bottom, source_height - 1)};
  if (layout.factor < 1 || rows.top > rows.bottom) return parts;
  int k = layout.factor;
  int picture_rows = (layout.height + font_height - 1) / font_height;
  // The cell rows that show the screen rows looked at.
  int first_row = rows.top * k / font_height;
  int last_row = std::min(((rows.bottom + 1) * k - 1) / font_height, picture_rows - 1);
  for (int row = first_row; row <= last_row; ++row) {
    // The screen rows that this cell row shows, whole or in part, among those looked at.
    int first = std::max(row * font_height / k, rows.top);
    // With factor 3 and cells 20 high, cell row 1 shows pixels 20 to 39, so screen rows 6 to 13.
    // Screen row 6 (pixels 18 to 20) also shows in cell row 0, and a change in it marks both.
    int last = std::min({(std::min((row + 1) * font_height, layout.height) - 1) / k, source_height - 1, rows.bottom});
    int left = source_width, right = -1;
    for (int y = first; y <= last; ++y) {
      const uint8_t* a = before + static_cast<size_t>(y) * source_width;
      const uint8_t* b = after + static_cast<size_t>(y) * source_width;
      int x = 0;
      while (x < source_width && a[x] == b[x]) ++x;
      if (x == source_width) continue;
      // This search needs no bound, because the pixel at x is known to differ.
      int z = source_width - 1;
      while (a[z] == b[z]) --z;
      left = std::min(left, x), right = std::max(right, z);
    }
    if (right < 0) continue;
    // `end_column` is one past the last column. With factor 3 and cells 10 wide, a change in
    // screen column 3 alone covers pixels 9 to 11, so columns 0 and 1 are sent.
    int column = left * k / font_width, end_column = ((right + 1) * k - 1) / font_width + 1;
    // Joined only to a rectangle that ends right above this row. The joined one spans the columns
    // of both, so it may send some unchanged cells again in exchange for fewer sequences.
    if (!parts.empty() && parts.back().row + parts.back().rows == row) {
      CellRectangle& part = parts.back();
      int from = std::min(part.column, column), to = std::max(part.column + part.columns, end_column);
      part.column = from, part.columns = to - from, part.rows += 1;
    } else {
      parts.push_back({column, row, end_column - column, 1});
    }
  }
  return parts;
}

std::vector<uint8_t> enlarged_part(const uint8_t* colours, int source_width, const PictureLayout& layout,
                                   const CellRectangle& part, int font_width, int font_height, int& width,
                                   int& height) {
  int x0 = part.column * font_width, y0 = part.row * font_height;
  // The picture's last column and row of cells may be only partly filled, so the rectangle is cut
  // at the picture's edge. One that lies wholly outside becomes 0 wide or high.
  width = std::max(0, std::min((part.column + part.columns) * font_width, layout.width) - x0);
  height = std::max(0, std::min((part.row + part.rows) * font_height, layout.height) - y0);
  std::vector<uint8_t> out(static_cast<size_t>(width) * height);
  int k = std::max(1, layout.factor);
  for (int y = 0; y < height; ++y) {
    // Each target pixel is traced back to its screen pixel by dividing by the factor: with factor
    // 3, pixels 9 to 11 all come from screen column 3.
    const uint8_t* source = colours + static_cast<size_t>((y0 + y) / k) * source_width;
    uint8_t* target = &out[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) target[x] = source[(x0 + x) / k];
  }
  return out;
}

std::string kitty_whole_picture(const std::vector<uint8_t>& colours, int width, int height, int id) {
  std::string keys = "a=T,q=2,C=1,f=100,i=" + std::to_string(id) + ",s=" + std::to_string(width) +
                     ",v=" + std::to_string(height);
  return kitty_command(keys, palette_png(colours, width, height));
}

std::string kitty_picture_part(const std::vector<uint8_t>& colours, int width, int height, int x, int y, int id) {
  // `x` and `y` are pixels within the image, and r=1 names the frame to edit, so a part needs no
  // cursor movement, unlike a sixel image.
  std::string keys = "a=f,r=1,q=2,f=100,i=" + std::to_string(id) + ",x=" + std::to_string(x) +
                     ",y=" + std::to_string(y) + ",s=" + std::to_string(width) + ",v=" + std::to_string(height);
  return kitty_command(keys, palette_png(colours, width, height));
}

std::unique_ptr<SixelEncoder> SixelEncoder::make() {
  std::unique_ptr<SixelEncoder> encoder(new SixelEncoder());
  // libsixel keeps the address of buffer_. It stays valid because the encoder lives on the heap
  // and cannot be copied.
  if (SIXEL_FAILED(sixel_output_new(&encoder->output_, write_to_string, &encoder->buffer_, nullptr))) return nullptr;
  // On a failure here the encoder's destructor releases the output object already made.
  if (SIXEL_FAILED(sixel_dither_new(&encoder->dither_, 16, nullptr))) return nullptr;
  unsigned char palette[16 * 3];
  for (int c = 0; c < 16; ++c) palette_rgb(c, palette[3 * c], palette[3 * c + 1], palette[3 * c + 2]);
  sixel_dither_set_palette(encoder->dither_, palette);
  sixel_dither_set_pixelformat(encoder->dither_, SIXEL_PIXELFORMAT_PAL8);
  sixel_output_set_palette_type(encoder->output_, SIXEL_PALETTETYPE_RGB);
  sixel_output_set_encode_policy(encoder->output_, SIXEL_ENCODEPOLICY_SIZE);
  // The envelope is ours: its second parameter 1 keeps what the terminal shows under the bits left clear.
  sixel_output_set_skip_dcs_envelope(encoder->output_, 1);
  return encoder;
}

SixelEncoder::~SixelEncoder() {
  if (dither_ != nullptr) sixel_dither_unref(dither_);
  if (output_ != nullptr) sixel_output_unref(output_);
}

std::string SixelEncoder::encode(const std::vector<uint8_t>& colours, int width, int height) {
  if (width < 1 || height < 1 || colours.size() < static_cast<size_t>(width) * height) return "";
  // Assigned, not appended to, which discards whatever a failed or finished call left in the
  // buffer.
  buffer_ = "\x1bP0;1;0";
  // sixel_encode takes pixels it may write to, so it gets a copy, cut to the image's size.
  std::vector<uint8_t> pixels(colours.begin(), colours.begin() + static_cast<ptrdiff_t>(width) * height);
  if (SIXEL_FAILED(sixel_encode(pixels.data(), width, height, 8, dither_, output_))) return "";
  buffer_ += "\x1b\\";
  return std::move(buffer_);
}

std::unique_ptr<TerminalPictures> TerminalPictures::make(const TerminalAbilities& abilities) {
  if (abilities.protocol == PictureProtocol::none ||
      !cell_size_within_bounds(abilities.font_width, abilities.font_height))
    return nullptr;
  std::unique_ptr<TerminalPictures> pictures(new TerminalPictures());
  pictures->abilities_ = abilities;
  // Only sixel needs the encoder. Once make succeeds, a protocol other than kitty means that
  // sixel_ is set, and send_part uses it without a test.
  if (abilities.protocol == PictureProtocol::sixel && !(pictures->sixel_ = SixelEncoder::make())) return nullptr;
  return pictures;
}

bool TerminalPictures::fits(int columns, int rows, int source_width, int source_height) const {
  return picture_layout(columns, rows, abilities_, source_width, source_height)
             .factor >= 1;
}

std::string TerminalPictures::send_part(const uint8_t* colours, int source_width, const CellRectangle& part) {
  // Works from layout_, so update has to store the new layout before it calls this.
  int width = 0, height = 0;
  std::vector<uint8_t> pixels = enlarged_part(colours, source_width, layout_, part, abilities_.font_width,
                                              abilities_.font_height, width, height);
  if (width < 1 || height < 1) return "";
  if (abilities_.protocol == PictureProtocol::kitty)
    return kitty_picture_part(pixels, width, height, part.column * abilities_.font_width,
                              part.row * abilities_.font_height, 1);
  // A sixel image is drawn at the cursor, so the part's cell is counted from the terminal's
  // corner, with the picture's own offset added.
  return cursor_to(layout_.top_row + part.row, layout_.left_column + part.column) +
         sixel_->encode(pixels, width, height);
}

std::string TerminalPictures::update(const uint8_t* colours, int source_width, int source_height, int columns,
                                     int rows, bool redraw, RowRange changed) {
  PictureLayout layout =
      picture_layout(columns, rows, abilities_, source_width, source_height);
  // Nothing is recorded when the picture does not fit, so shown_ and layout_ still describe the
  // last one sent.
  if (layout.factor < 1) return "";
  size_t size = static_cast<size_t>(source_width) * source_height;
  // The shown size starts at 0 x 0, which no screen that fits can match, so the first picture goes
  // whole and shown_ is not compared while still empty.
  bool whole = redraw || source_width != shown_width_ || source_height != shown_height_ ||
               layout.factor != layout_.factor || layout.left_column != layout_.left_column ||
               layout.top_row != layout_.top_row;
  std::vector<CellRectangle> parts;
  if (!whole) {
    // Must run before shown_ is overwritten below. All the rows are recorded afterwards, so a
    // changed row left out of `changed` would count as shown and not be found by the next
    // comparison.
    parts = changed_rectangles(shown_.data(), colours, source_width, source_height, layout, abilities_.font_width,
                               abilities_.font_height, changed);
  } else {
    parts.push_back({0, 0, (layout.width + abilities_.font_width - 1) / abilities_.font_width,
                     (layout.height + abilities_.font_height - 1) / abilities_.font_height});
  }
  layout_ = layout;
  shown_.assign(colours, colours + size);
  shown_width_ = source_width, shown_height_ = source_height;
  std::string out;
  if (whole && abilities_.protocol == PictureProtocol::kitty) {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = enlarged_part(colours, source_width, layout_, parts[0], abilities_.font_width,
                                                abilities_.font_height, width, height);
    // The old image is deleted first, as the new one may be smaller or stand elsewhere. The cursor
    // is then set, because kitty places the image there.
    out = farewell() + cursor_to(layout_.top_row, layout_.left_column) + kitty_whole_picture(pixels, width, height, 1);
    return out;
  }
  // A whole sixel picture comes through here as a single rectangle. With no changes there are no
  // parts, and the result is empty.
  for (const CellRectangle& part : parts) out += send_part(colours, source_width, part);
  return out;
}

std::string TerminalPictures::farewell() const {
  // The capital A has the terminal free the image data as well as remove the images from view.
  // Sixel leaves no stored image to delete, so it gets nothing.
  return abilities_.protocol == PictureProtocol::kitty ? "\x1b_Ga=d,d=A,q=2\x1b\\" : "";
}
