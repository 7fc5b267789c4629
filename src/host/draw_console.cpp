/*
 * Runs a script of display operations one line at a time against a single display, sending
 * returned values to `out` and messages to `err`. read_line splits a line into operation,
 * arguments and options and checks them against the signature table; run_line then calls the
 * matching display function. run_line relies on that check, since it indexes arguments and
 * converts option values without testing them again. An unreadable line ends the run with status
 * 2, while a display error or a lost picture is reported and the script goes on.
 */
#include "host/draw_console.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "display/display.h"
#include "display/font.h"
#include "host/line_reader.h"
#include "host/picture.h"
#include "host/quoting.h"

namespace {

// One positional value. `kind` says which fields count: a number leaves y at 0, a point fills x
// and y, and a text fills only `bytes`.
struct Argument {
  enum Kind { number, point, text } kind = number;
  double x = 0, y = 0;  // a number in x
  // Set for a point written with a leading @, as in @8,3.
  bool relative = false;
  std::string bytes;
};

struct Line {
  int number = 0;
  std::string operation;
  std::vector<Argument> arguments;
  // Values stay as text until run_line needs them. A key given twice on a line keeps its last
  // value.
  std::map<std::string, std::string> options;
};

// Accepts a string only when strtod consumes it to the end, so "12x" fails. The isfinite test
// turns away "inf", "nan" and values too large for a double, such as 1e999.
bool read_number(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text from position i (at the opening quote); UTF-8 becomes code page 437, \xNN is a raw byte.
bool read_text(const std::string& s, size_t& i, std::string& bytes, std::string& problem) {
  // Plain characters gather here so that a multi-byte UTF-8 character reaches cp437 whole rather
  // than byte by byte.
  std::string utf8_run;
  auto flush = [&] {
    bytes += cp437(utf8_run);
    utf8_run.clear();
  };
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      flush();
      // Leaves i just past the closing quote, where parse_line carries on.
      ++i;
      return true;
    }
    if (c != '\\') {
      utf8_run += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text counts as unclosed.
    if (i + 1 >= s.size()) break;
    char e = s[++i];
    if (e == '"' || e == '\\') {
      utf8_run += e;
    } else if (e == 'x' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      // The pending run is converted first, which keeps the bytes in order and keeps the raw byte
      // out of the UTF-8 conversion. \xB0 gives 11 * 16 + 0 = 176.
      flush();
      bytes.push_back(static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2])));
      i += 2;
    } else {
      problem = "unknown escape " + quoted_input(std::string("\\") + e);
      return false;
    }
  }
  problem = "text without its closing quote";
  return false;
}

// Splits a line into its first word, the operation, and then arguments and options in any order.
// It checks only the form of each word; whether they suit the operation is left to check_line. On
// failure `line` may be partly filled.
bool parse_line(const std::string& s, Line& line, std::string& problem) {
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  };
  skip();
  if (i < s.size() && s[i] == '#') return true;  // a comment line
  while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) line.operation += s[i++];
  for (;;) {
    skip();
    // A # opens a comment only where a word could start; inside a word, as in 8#, it belongs to
    // the word.
    if (i >= s.size() || s[i] == '#') return true;
    Argument a;
    if (s[i] == '"') {
      a.kind = Argument::text;
      if (!read_text(s, i, a.bytes, problem)) return false;
      line.arguments.push_back(a);
      continue;
    }
    std::string word;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) word += s[i++];
    // The = test comes before the comma test, so a word such as fill=1,2 is an option with the
    // value "1,2", which check_line then refuses as a number.
    size_t eq = word.find('=');
    if (eq != std::string::npos) {
      line.options[word.substr(0, eq)] = word.substr(eq + 1);
      continue;
    }
    size_t comma = word.find(',');
    if (comma != std::string::npos) {
      a.kind = Argument::point;
      a.relative = word[0] == '@';
      // Skips the @ when there is one: in "@8,3" the comma is at 2, so xs is 1 character from
      // position 1, "8", and y is read from "3". With a second comma, as in 1,2,3, the rest "2,3"
      // fails as a number.
      std::string xs = word.substr(a.relative ? 1 : 0, comma - (a.relative ? 1 : 0));
      if (!read_number(xs, a.x) || !read_number(word.substr(comma + 1), a.y)) {
        problem = "not a point: " + quoted_input(word);
        return false;
      }
    } else if (!read_number(word, a.x)) {
      problem = "not a number: " + quoted_input(word);
      return false;
    }
    line.arguments.push_back(a);
  }
}

// What an operation takes: its positional arguments ("n" number, "p" point, "t" text, "c" four corner numbers
// or two points) and the options it allows.
struct Signature {
  const char* positional;
  std::vector<std::string> options;
};

// Each name here also needs its branch in run_line: that chain has no final else, so a name found
// only here would pass the check and do nothing, without a message.
const std::map<std::string, Signature> signatures = {
    {"set_screen_mode", {"n", {}}},
    {"set_text_colour", {"n", {"background"}}},
    {"move_text_cursor", {"nn", {}}},
    {"text_cursor_row", {"", {}}},
    {"text_cursor_column", {"", {}}},
    {"print_text", {"t", {}}},
    {"print_line", {"t", {}}},
    {"print_number", {"tn", {}}},
    {"set_text_window", {"nn", {}}},
    {"reset_text_window", {"", {}}},
    {"clear", {"", {}}},
    {"set_viewport", {"c", {"fill", "border"}}},
    {"reset_viewport", {"", {}}},
    {"set_world_window", {"c", {"screen"}}},
    {"reset_world_window", {"", {}}},
    {"plot_point", {"p", {"colour"}}},
    {"draw_line", {"pp", {"colour"}}},
    {"draw_box", {"pp", {"colour"}}},
    {"fill_box", {"pp", {"colour"}}},
    {"flood_fill", {"p", {"fill", "border"}}},
    {"draw_arc", {"pn", {"colour", "start", "end", "aspect"}}},
    {"draw_macro", {"t", {}}},
    {"poll_key", {"", {}}},
    {"shift_state", {"", {}}},
    {"set_shift_state", {"n", {}}},
    {"shot", {"", {}}},
    {"set_variable", {"nn", {}}},
};

// Turns the arguments into a string of kinds and compares it with the signature: draw_arc 208,405
// 10 gives "pn". A pass guarantees that the arguments run_line indexes exist and that number
// options convert.
bool check_line(const Line& line, std::string& problem) {
  auto found = signatures.find(line.operation);
  if (found == signatures.end()) {
    problem = "unknown operation " + quoted_input(line.operation);
    return false;
  }
  const Signature& sig = found->second;
  std::string kinds;
  for (const Argument& a : line.arguments) kinds += a.kind == Argument::number ? 'n' : a.kind == Argument::point ? 'p' : 't';
  std::string want = sig.positional;
  bool ok = kinds == want;
  // Both "0 56 639 424" (nnnn) and "0,0 100,100" (pp) are corners. Relative points are refused,
  // because run_line takes only x and y from corners and the @ would be lost.
  if (want == "c") ok = kinds == "nnnn" || (kinds == "pp" && !line.arguments[0].relative && !line.arguments[1].relative);
  if (!ok) {
    problem = line.operation + " takes other arguments";
    return false;
  }
  for (const auto& [key, value] : line.options) {
    bool allowed = false;
    for (const std::string& o : sig.options) allowed = allowed || o == key;
    double v = 0;
    bool readable = key == "screen" ? (value == "true" || value == "false") : read_number(value, v);
    if (!allowed || !readable) {
      problem = "bad option " + quoted_input(key + "=" + value) + " for " + line.operation;
      return false;
    }
  }
  return true;
}

// A script's number as an int, truncated; numbers beyond the int range stand at its ends, where every operation
// rejects them.
int truncated_int(double v) {
  // Written as negated comparisons so that a NaN also lands here, and so that the cast below sees
  // only values an int can hold; converting any other double is undefined in C++.
  if (!(v > -2147483648.0)) return std::numeric_limits<int>::min();
  if (!(v < 2147483647.0)) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

// A colour option: no_colour when it is left out. A colour given is passed as it stands, except that one
// given as the marker of a left-out colour is passed as another colour out of range, which the operation
// rejects as it rejects every colour below 0.
int option_colour(const Line& line, const char* key) {
  auto found = line.options.find(key);
  if (found == line.options.end()) return no_colour;
  // Fractions are cut off here, so colour=4.9 means 4, whereas a positional 4.9 goes through
  // int_of and becomes 5.
  int given = truncated_int(std::strtod(found->second.c_str(), nullptr));
  return given == no_colour ? no_colour - 1 : given;
}

// An option left out stays distinct from one given as 0, so draw_arc can tell the two apart.
std::optional<double> option_real(const Line& line, const char* key) {
  auto found = line.options.find(key);
  if (found == line.options.end()) return std::nullopt;
  return std::strtod(found->second.c_str(), nullptr);
}

Point point_of(const Argument& a) { return {a.x, a.y, a.relative}; }
// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
// clamping in truncated_int still applies.
int int_of(const Argument& a) { return truncated_int(std::round(a.x)); }

// The state of a console run: the display and the macro variables that scripts set.
struct ConsoleRun {
  DisplayState d;
  // One slot per handle from 0 to 65535, all starting at 0. The array is allocated once and never
  // resized, so the addresses handed to the display stay valid as more handles are registered.
  std::unique_ptr<int16_t[]> variables = std::make_unique<int16_t[]>(65536);
  int pictures_lost = 0;
};

// Reads one line of a script into `line`; false with a message in `problem` when it cannot be read. A blank or
// comment line leaves the operation empty.
bool read_line(const std::string& text, int number, Line& line, std::string& problem) {
  line.number = number;
  std::istringstream words(text);
  std::string first, name, extra;
  words >> first >> name >> extra;
  // A shot is read apart from the other operations because its bare name, as in "shot title",
  // would fail in parse_line as a number. The name travels to run_line as the option "name"; a
  // third word is accepted only if it starts a comment.
  if (first == "shot") {
    // A picture name is a plain file name, never a path.
    if (!valid_picture_name(name) || (!extra.empty() && extra[0] != '#')) {
      problem = "shot takes one plain picture name";
      return false;
    }
    line.operation = first;
    line.options["name"] = name;
    return true;
  }
  return parse_line(text, line, problem) && (line.operation.empty() || check_line(line, problem));
}

// Runs one line, reporting the error it causes.
void run_line(ConsoleRun& run, const Line& line, const std::string& shots_dir, std::ostream& out, std::ostream& err) {
  DisplayState& d = run.d;
  const std::vector<Argument>& a = line.arguments;
  const std::string& op = line.operation;
  // Comparing counts shows whether this very line failed; last_error alone could still hold the
  // error of an earlier line.
  uint64_t errors_before = d.error_count;
  if (op == "set_screen_mode") set_screen_mode(d, int_of(a[0]));
  else if (op == "set_text_colour") set_text_colour(d, int_of(a[0]), option_colour(line, "background"));
  else if (op == "move_text_cursor") move_text_cursor(d, int_of(a[0]), int_of(a[1]));
  else if (op == "text_cursor_row") out << text_cursor_row(d) << "\n";
  else if (op == "text_cursor_column") out << text_cursor_column(d) << "\n";
  else if (op == "print_text") print_text(d, a[0].bytes);
  else if (op == "print_line") print_line(d, a[0].bytes);
  else if (op == "print_number") print_number(d, a[0].bytes, int_of(a[1]));
  else if (op == "set_text_window") set_text_window(d, int_of(a[0]), int_of(a[1]));
  else if (op == "reset_text_window") reset_text_window(d);
  else if (op == "clear") clear(d);
  else if (op == "set_viewport" || op == "set_world_window") {
    // Two points fill the corners directly. With four numbers each value sits in the x of its own
    // argument, so the next line replaces all but the first: 0 56 639 424 starts as {0, 0, 56, 0}
    // and becomes {0, 56, 639, 424}.
    double c[4] = {a[0].x, a[0].y, a[1].x, a[1].y};
    if (a.size() == 4) c[1] = a[1].x, c[2] = a[2].x, c[3] = a[3].x;
    if (op == "set_viewport")
      set_viewport(d, truncated_int(c[0]), truncated_int(c[1]), truncated_int(c[2]), truncated_int(c[3]),
                   option_colour(line, "fill"), option_colour(line, "border"));
    else
      set_world_window(d, c[0], c[1], c[2], c[3], line.options.count("screen") == 0 || line.options.at("screen") == "true");
  } else if (op == "reset_viewport") reset_viewport(d);
  else if (op == "reset_world_window") reset_world_window(d);
  else if (op == "plot_point") plot_point(d, point_of(a[0]), option_colour(line, "colour"));
  else if (op == "draw_line") draw_line(d, point_of(a[0]), point_of(a[1]), option_colour(line, "colour"));
  else if (op == "draw_box") draw_box(d, point_of(a[0]), point_of(a[1]), option_colour(line, "colour"));
  else if (op == "fill_box") fill_box(d, point_of(a[0]), point_of(a[1]), option_colour(line, "colour"));
  else if (op == "flood_fill") flood_fill(d, point_of(a[0]), option_colour(line, "fill"), option_colour(line, "border"));
  else if (op == "draw_arc")
    draw_arc(d, point_of(a[0]), a[1].x, option_colour(line, "colour"),
             {option_real(line, "start"), option_real(line, "end"), option_real(line, "aspect")});
  else if (op == "draw_macro") draw_macro(d, a[0].bytes);
  else if (op == "poll_key") out << "\"" << utf8_from_cp437(poll_key(d)) << "\"\n";
  else if (op == "shift_state") out << shift_state(d) << "\n";
  else if (op == "set_shift_state") set_shift_state(d, int_of(a[0]));
  else if (op == "set_variable") {
    // On a new run, set_variable 2 6 registers handles 0, 1 and 2 and then stores 6 in slot 2; a
    // later line for handle 1 registers nothing more.
    int h = int_of(a[0]);
    if (h < 0 || h > 65535) {
      err << "line " << line.number << ": a variable handle is 0 to 65535\n";
      return;
    }
    // Handles are registered in order, so handle H of the script is the display's handle H.
    while (static_cast<int>(d.integer_variables.size()) <= h)
      register_integer_variable(d, &run.variables[d.integer_variables.size()]);
    run.variables[h] = static_cast<int16_t>(int_of(a[1]));
  } else if (op == "shot") {
    std::string problem;
    if (!write_picture(d, shots_dir, line.options.at("name"), problem)) {
      err << "line " << line.number << ": " << problem << "\n";
      // Only counted here, so later lines still run; the count decides the exit status at the end.
      ++run.pictures_lost;
    }
  }
  if (d.error_count != errors_before)
    err << "line " << line.number << ": error " << d.last_error << " " << error_message(d.last_error) << "\n";
}

}  // namespace

// Returns 2 at the first line that cannot be read or when reading the script fails, 4 when a
// picture or the output was lost, and otherwise 0. Display errors are reported but do not change
// the status.
int run_draw_console(LineReader& script, const std::string& shots_dir, std::ostream& out, std::ostream& err) {
  ConsoleRun run;
  run.d.skip_errors = true;
  set_screen_mode(run.d, graphics_mode);
  // Each line runs as it is read: the script is never held whole.
  std::string text;
  while (script.next(text)) {
    // A new Line for each pass, so no arguments or options carry over from the line before.
    Line line;
    std::string problem;
    if (!read_line(text, script.line_number(), line, problem)) {
      err << "line " << script.line_number() << ": " << problem << "\n";
      return 2;
    }
    if (!line.operation.empty()) run_line(run, line, shots_dir, out, err);
  }
  // The loop ends both at the end of the script and on a read failure; the reader's error text
  // tells them apart.
  if (!script.error().empty()) {
    err << script.error() << "\n";
    return 2;
  }
  // Flushed before `out` is tested, so that a failure to write text still held in the buffer
  // counts towards status 4.
  out.flush();
  return run.pictures_lost > 0 || !out ? 4 : 0;
}

// Wraps the text in a LineReader, so both forms share the same loop and exit statuses.
int run_draw_console(const std::string& script, const std::string& shots_dir, std::ostream& out, std::ostream& err) {
  LineReader reader(script);
  return run_draw_console(reader, shots_dir, out, err);
}
