// The turtle-drawing macro reader: one pass over the macro's bytes, one
// handler per command, and one error path that ends the reading; the
// registered variables a macro refers to.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/coordinates.h"
#include "display/display.h"
#include "display/raster.h"

namespace {

constexpr float degrees_to_radians = 0.017453292f;
constexpr float aspect = 1.0f;  // square pixels

struct MacroReader {
  DisplayState& d;
  std::string_view text;
  size_t pos = 0;
  int error = 0;  // the first error met; reading stops there

  bool fail(int code = illegal_function_call) {
    if (error == 0) error = code;
    return false;
  }

  void skip_blanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }

  bool at_end() {
    skip_blanks();
    return pos >= text.size();
  }

  static bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Only blanks follow position `from`.
  bool only_blanks_after(size_t from) const {
    for (size_t i = from; i < text.size(); ++i)
      if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
  }

  bool variable_value(int& value) {
    if (pos + 3 > text.size()) return fail();
    uint8_t type = static_cast<uint8_t>(text[pos]);
    int handle = static_cast<uint8_t>(text[pos + 1]) | (static_cast<uint8_t>(text[pos + 2]) << 8);
    pos += 3;
    // Only integer variables are registered; a reference of another type designates nothing.
    if (type > 2 || handle >= static_cast<int>(d.integer_variables.size()) || d.integer_variables[handle] == nullptr)
      return fail();
    value = *d.integer_variables[handle];
    return true;
  }

  // The number rule: signs, up to four digits (a fifth only as the macro's last byte), or a variable reference.
  bool number(int& value) {
    int16_t accumulated = 0;
    bool negative = false;
    int digits = 0;
    while (!at_end()) {
      char c = text[pos];
      if (digits == 0 && c == '=') {
        ++pos;
        int v = 0;
        if (!variable_value(v)) return false;
        value = static_cast<int16_t>(negative ? -v : v);
        return true;
      }
      if (digits == 0 && (c == '+' || c == '-')) {
        if (c == '-') negative = !negative;
        ++pos;
        continue;
      }
      if (!is_digit(c)) {
        if (c == ';') ++pos;
        break;
      }
      if (digits == 4 && !only_blanks_after(pos + 1)) return fail();
      accumulated = static_cast<int16_t>(accumulated * 10 + (c - '0'));
      ++digits;
      ++pos;
    }
    value = static_cast<int16_t>(negative ? -accumulated : accumulated);
    return true;
  }

  // A number that may be left out: the text's end or a letter means none is given.
  bool optional_number(int& value, bool& given) {
    given = !at_end() && !is_letter(text[pos]);
    if (!given) return true;
    return number(value);
  }

  bool comma() {
    if (at_end() || text[pos] != ',') return fail();
    ++pos;
    return true;
  }

  // Draws (unless B) and moves (unless N) the pen to the target; clears the prefixes.
  bool finish_move(int target_x, int target_y, uint8_t fraction_x, uint8_t fraction_y) {
    if (!fits_coordinate(target_x) || !fits_coordinate(target_y)) return fail(overflow);
    MacroState& m = d.macro;
    if (!m.prefix_no_draw) raster_line(d, d.cursor_x, d.cursor_y, target_x, target_y, d.pen_colour);
    if (!m.prefix_no_move) {
      d.cursor_x = target_x;
      d.cursor_y = target_y;
      m.fraction_x = fraction_x;
      m.fraction_y = fraction_y;
    }
    m.prefix_no_draw = m.prefix_no_move = false;
    return true;
  }

  // Splits a real step into whole pixels and 1/256 remainders carried in the fraction.
  static int carry(float step, uint8_t& fraction) {
    long scaled = std::lrint(static_cast<double>(step) * 256.0);
    long whole = scaled >> 8;  // rounds down
    int sum = fraction + static_cast<int>(scaled & 255);
    if (sum >= 256) {
      ++whole;
      sum -= 256;
    }
    fraction = static_cast<uint8_t>(sum);
    return static_cast<int>(whole);
  }

  bool relative_move(int du, int dv) {
    const MacroState& m = d.macro;
    if (m.macro_scale != 0) {
      du = static_cast<int16_t>(du * m.macro_scale) / 4;
      dv = static_cast<int16_t>(dv * m.macro_scale) / 4;
    }
    int x = du, y = dv;
    uint8_t fx = m.fraction_x, fy = m.fraction_y;
    if (m.rotation_on) {
      float rx = static_cast<float>(du) * m.turn_cos + static_cast<float>(dv) * m.turn_sin_across;
      float ry = static_cast<float>(dv) * m.turn_cos + static_cast<float>(du) * m.turn_sin_up;
      x = carry(rx, fx);
      y = carry(ry, fy);
    }
    return finish_move(d.cursor_x + x, d.cursor_y + y, fx, fy);
  }

  bool turn(int angle) {
    if (angle < 0) angle += 360;
    if (angle < 0 || angle > 360) return fail();
    MacroState& m = d.macro;
    m.macro_angle = angle;
    float theta = static_cast<float>(angle) * degrees_to_radians;
    float sine = static_cast<float>(std::sin(static_cast<double>(theta)));
    m.turn_cos = static_cast<float>(std::cos(static_cast<double>(theta)));
    m.turn_sin_up = -sine * aspect;
    m.turn_sin_across = sine / aspect;
    m.rotation_on = true;
    return true;
  }

  bool move_command(char command) {
    int n = 1;
    bool given = false;
    if (!optional_number(n, given)) return false;
    if (!given) n = 1;
    switch (command) {
      case 'U': return relative_move(0, -n);
      case 'D': return relative_move(0, n);
      case 'L': return relative_move(-n, 0);
      case 'R': return relative_move(n, 0);
      case 'E': return relative_move(n, -n);
      case 'F': return relative_move(n, n);
      case 'G': return relative_move(-n, n);
      default: return relative_move(-n, -n);  // H
    }
  }

  bool required_number(int& n) {
    bool given = false;
    if (!optional_number(n, given)) return false;
    return given ? true : fail();
  }

  bool move_to() {
    bool relative = !at_end() && (text[pos] == '+' || text[pos] == '-');
    int x = 0, y = 0;
    if (!number(x) || !comma() || !number(y)) return false;
    if (relative) return relative_move(x, y);
    bool moves = !d.macro.prefix_no_move;
    bool ok = finish_move(x, y, 128, 128);
    if (ok && moves) d.macro.fraction_x = d.macro.fraction_y = 128;
    return ok;
  }

  bool paint() {
    int fill = 0, border = 0;
    if (!number(fill) || !comma() || !number(border)) return false;
    if (fill < 0 || border < 0) return fail();
    fill = std::min(fill, 15);
    border = std::min(border, 15);
    d.pen_colour = fill;
    if (!raster_flood_fill(d, d.cursor_x, d.cursor_y, fill, border))
      return fail(out_of_memory);
    return true;
  }

  bool command() {
    char c = text[pos++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int n = 0;
    switch (c) {
      case 'U': case 'D': case 'L': case 'R': case 'E': case 'F': case 'G': case 'H': return move_command(c);
      case 'B': d.macro.prefix_no_draw = true; return true;
      case 'N': d.macro.prefix_no_move = true; return true;
      case 'C':
        if (!required_number(n)) return false;
        if (n < 0) return fail();
        d.pen_colour = std::min(n, 15);
        return true;
      case 'S':
        if (!required_number(n)) return false;
        if (n < 1 || n > 255) return fail();
        d.macro.macro_scale = n;
        return true;
      case 'A':
        if (!required_number(n)) return false;
        if (n < 0 || n > 3) return fail();
        return turn(90 * n);
      case 'T':
        if (at_end() || (text[pos] != 'A' && text[pos] != 'a')) return fail();
        ++pos;
        if (at_end()) return fail();
        if (!number(n)) return false;
        return turn(n);
      case 'M': return move_to();
      case 'P': return paint();
      default: return fail();  // no such command; X (nested macros) has nothing to refer to
    }
  }
};

}  // namespace

void draw_macro(DisplayState& d, std::string_view macro) {
  if (d.mode != graphics_mode) return report_error(d, illegal_function_call);
  d.macro.prefix_no_draw = d.macro.prefix_no_move = false;
  MacroReader reader{d, macro};
  while (!reader.at_end())
    if (!reader.command()) break;
  refit_world_cursor(d);
  if (reader.error != 0) report_error(d, reader.error);
}

int register_integer_variable(DisplayState& d, const int16_t* variable) {
  const auto [entry, added] =
      d.integer_variable_handles.try_emplace(variable, static_cast<int>(d.integer_variables.size()));
  if (added) d.integer_variables.push_back(variable);
  return entry->second;
}

std::string variable_reference(int handle) {
  return std::string{'\x02', static_cast<char>(handle & 0xFF), static_cast<char>((handle >> 8) & 0xFF)};
}
