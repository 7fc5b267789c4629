#include "host/console/draw_console.h"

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
#include "display/display_host.h"
#include "display/font.h"
#include "host/common/line_reader.h"
#include "host/common/picture.h"
#include "host/common/quoting.h"

namespace {

struct Argument {
  enum Kind { number, point, text } kind = number;
  double x = 0, y = 0;  // a number in x
  bool relative = false;
  std::string bytes;
};

struct Line {
  int number = 0;
  std::string operation;
  std::vector<Argument> arguments;
  std::map<std::string, std::string> options;
};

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
  std::string utf8_run;
  auto flush = [&] {
    bytes += cp437(utf8_run);
    utf8_run.clear();
  };
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      flush();
      ++i;
      return true;
    }
    if (c != '\\') {
      utf8_run += c;
      continue;
    }
    if (i + 1 >= s.size()) break;
    char e = s[++i];
    if (e == '"' || e == '\\') {
      utf8_run += e;
    } else if (e == 'x' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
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
    size_t eq = word.find('=');
    if (eq != std::string::npos) {
      line.options[word.substr(0, eq)] = word.substr(eq + 1);
      continue;
    }
    size_t comma = word.find(',');
    if (comma != std::string::npos) {
      a.kind = Argument::point;
      a.relative = word[0] == '@';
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

// A script's number as an int, truncated; numbers beyond the int range stand at its ends, where every operation
// rejects them.
int truncated_int(double v) {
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
  int given = truncated_int(std::strtod(found->second.c_str(), nullptr));
  return given == no_colour ? no_colour - 1 : given;
}

std::optional<double> option_real(const Line& line, const char* key) {
  auto found = line.options.find(key);
  if (found == line.options.end()) return std::nullopt;
  return std::strtod(found->second.c_str(), nullptr);
}

Point point_of(const Argument& a) { return {a.x, a.y, a.relative}; }
int int_of(const Argument& a) { return truncated_int(std::round(a.x)); }

// The state of a console run: the display and the macro variables that scripts set.
struct ConsoleRun {
  std::string script_name;  // as messages name the script, quoted
  DisplayHandle display = make_display();
  DisplayState& d = *display;
  std::unique_ptr<int16_t[]> variables = std::make_unique<int16_t[]>(65536);
  int pictures_lost = 0;
};

// Starts a message about line `number` of the script: "torval-quine-draw: SCRIPT:LINE: ".
std::ostream& report(const ConsoleRun& run, std::ostream& err, int number) {
  return err << "torval-quine-draw: " << run.script_name << ":" << number << ": ";
}

// One line being run: the console's state, the line and where its results and errors go.
struct Call {
  ConsoleRun& run;
  DisplayState& d;
  const Line& line;
  const std::vector<Argument>& a;
  const std::string& shots_dir;
  std::ostream& out;
  std::ostream& err;
};

// The four numbers of a box's corners, given as four numbers or two points.
void corners(const std::vector<Argument>& a, double (&c)[4]) {
  c[0] = a[0].x, c[1] = a[0].y, c[2] = a[1].x, c[3] = a[1].y;
  if (a.size() == 4) c[1] = a[1].x, c[2] = a[2].x, c[3] = a[3].x;
}

void run_set_viewport(Call& c) {
  double k[4];
  corners(c.a, k);
  set_viewport(c.d, truncated_int(k[0]), truncated_int(k[1]), truncated_int(k[2]), truncated_int(k[3]),
               option_colour(c.line, "fill"), option_colour(c.line, "border"));
}

void run_set_world_window(Call& c) {
  double k[4];
  corners(c.a, k);
  set_world_window(c.d, k[0], k[1], k[2], k[3],
                   c.line.options.count("screen") == 0 || c.line.options.at("screen") == "true");
}

void run_set_variable(Call& c) {
  int h = int_of(c.a[0]);
  if (h < 0 || h > 65535) {
    report(c.run, c.err, c.line.number) << "a variable handle is 0 to 65535, e.g. set_variable 0 6\n";
    return;
  }
  // Handles are registered in order, so handle H of the script is the display's handle H.
  while (integer_variable_count(c.d) <= h)
    register_integer_variable(c.d, &c.run.variables[integer_variable_count(c.d)]);
  c.run.variables[h] = static_cast<int16_t>(int_of(c.a[1]));
}

void run_shot(Call& c) {
  std::string problem;
  if (!write_picture(c.d, c.shots_dir, c.line.options.at("name"), problem)) {
    report(c.run, c.err, c.line.number) << problem << "\n";
    ++c.run.pictures_lost;
  }
}

// An operation of the console: its name, what it takes (its positional arguments, "n" number, "p" point, "t"
// text, "c" four corner numbers or two points, and the options it allows), what runs it, and a line that uses
// it, which its messages show.
struct Operation {
  const char* name;
  const char* positional;
  std::vector<std::string> options;
  void (*run)(Call& c);
  const char* example;
};

const Operation operations[] = {
    {"set_screen_mode", "n", {}, [](Call& c) { set_screen_mode(c.d, int_of(c.a[0])); }, "set_screen_mode 12"},
    {"set_text_colour", "n", {"background"},
     [](Call& c) { set_text_colour(c.d, int_of(c.a[0]), option_colour(c.line, "background")); }, "set_text_colour 14 background=1"},
    {"move_text_cursor", "nn", {}, [](Call& c) { move_text_cursor(c.d, int_of(c.a[0]), int_of(c.a[1])); }, "move_text_cursor 3 10"},
    {"text_cursor_row", "", {}, [](Call& c) { c.out << text_cursor_row(c.d) << "\n"; }, "text_cursor_row"},
    {"text_cursor_column", "", {}, [](Call& c) { c.out << text_cursor_column(c.d) << "\n"; }, "text_cursor_column"},
    {"print_text", "t", {}, [](Call& c) { print_text(c.d, c.a[0].bytes); }, "print_text \"\\xB0 text\""},
    {"print_line", "t", {}, [](Call& c) { print_line(c.d, c.a[0].bytes); }, "print_line \"a line\""},
    {"print_number", "tn", {}, [](Call& c) { print_number(c.d, c.a[0].bytes, int_of(c.a[1])); }, "print_number \"###\" 42"},
    {"set_text_window", "nn", {}, [](Call& c) { set_text_window(c.d, int_of(c.a[0]), int_of(c.a[1])); }, "set_text_window 5 20"},
    {"reset_text_window", "", {}, [](Call& c) { reset_text_window(c.d); }, "reset_text_window"},
    {"clear", "", {}, [](Call& c) { clear(c.d); }, "clear"},
    {"set_viewport", "c", {"fill", "border"}, run_set_viewport, "set_viewport 0 56 639 424 fill=15"},
    {"reset_viewport", "", {}, [](Call& c) { reset_viewport(c.d); }, "reset_viewport"},
    {"set_world_window", "c", {"screen"}, run_set_world_window, "set_world_window 0,0 100,100 screen=true"},
    {"reset_world_window", "", {}, [](Call& c) { reset_world_window(c.d); }, "reset_world_window"},
    {"plot_point", "p", {"colour"},
     [](Call& c) { plot_point(c.d, point_of(c.a[0]), option_colour(c.line, "colour")); }, "plot_point 8,0 colour=9"},
    {"draw_line", "pp", {"colour"},
     [](Call& c) { draw_line(c.d, point_of(c.a[0]), point_of(c.a[1]), option_colour(c.line, "colour")); }, "draw_line 0,0 @8,3"},
    {"draw_box", "pp", {"colour"},
     [](Call& c) { draw_box(c.d, point_of(c.a[0]), point_of(c.a[1]), option_colour(c.line, "colour")); }, "draw_box 10,10 @50,30 colour=4"},
    {"fill_box", "pp", {"colour"},
     [](Call& c) { fill_box(c.d, point_of(c.a[0]), point_of(c.a[1]), option_colour(c.line, "colour")); }, "fill_box 10,10 60,40 colour=2"},
    {"flood_fill", "p", {"fill", "border"},
     [](Call& c) {
       flood_fill(c.d, point_of(c.a[0]), option_colour(c.line, "fill"), option_colour(c.line, "border"));
     }, "flood_fill 20,20 fill=1 border=4"},
    {"draw_arc", "pn", {"colour", "start", "end", "aspect"},
     [](Call& c) {
       draw_arc(c.d, point_of(c.a[0]), c.a[1].x, option_colour(c.line, "colour"),
                {option_real(c.line, "start"), option_real(c.line, "end"), option_real(c.line, "aspect")});
     }, "draw_arc 208,405 10 start=0.61 end=5.76 aspect=1.25"},
    {"draw_macro", "t", {}, [](Call& c) { draw_macro(c.d, c.a[0].bytes); }, "draw_macro \"r8 f32 e32\""},
    {"poll_key", "", {}, [](Call& c) { c.out << "\"" << utf8_from_cp437(poll_key(c.d)) << "\"\n"; }, "poll_key"},
    {"shift_state", "", {}, [](Call& c) { c.out << shift_state(c.d) << "\n"; }, "shift_state"},
    {"set_shift_state", "n", {}, [](Call& c) { set_shift_state(c.d, int_of(c.a[0])); }, "set_shift_state 32"},
    {"shot", "", {}, run_shot, "shot title"},
    {"set_variable", "nn", {}, run_set_variable, "set_variable 0 6"},
};

// The operation of that name, or null.
const Operation* operation_named(const std::string& name) {
  for (const Operation& o : operations)
    if (name == o.name) return &o;
  return nullptr;
}

// What an operation's positional arguments are, in words: "two points", "a point and a number".
std::string arguments_in_words(const std::string& positional) {
  struct Words {
    const char* positional;
    const char* words;
  };
  static const Words words[] = {{"", "no arguments"},
                                {"n", "one number"},
                                {"nn", "two numbers"},
                                {"p", "one point"},
                                {"pp", "two points"},
                                {"t", "one quoted text"},
                                {"tn", "a quoted text and a number"},
                                {"pn", "a point and a number"},
                                {"c", "four numbers or two points"}};
  for (const Words& w : words)
    if (positional == w.positional) return w.words;
  return "other arguments";
}

// The options an operation allows, as a line writes them: "fill=NUMBER and border=NUMBER".
std::string options_in_words(const Operation& operation) {
  std::string said;
  for (size_t i = 0; i < operation.options.size(); ++i) {
    const std::string& key = operation.options[i];
    said += (i == 0 ? "" : i + 1 == operation.options.size() ? " and " : ", ") + key +
            (key == "screen" ? "=true|false" : "=NUMBER");
  }
  return said.empty() ? "no options" : said;
}

bool check_line(const Line& line, std::string& problem) {
  const Operation* found = operation_named(line.operation);
  if (found == nullptr) {
    problem = "unknown operation " + quoted_input(line.operation) + " (torval-quine-draw --help lists the operations)";
    return false;
  }
  std::string kinds;
  for (const Argument& a : line.arguments) kinds += a.kind == Argument::number ? 'n' : a.kind == Argument::point ? 'p' : 't';
  std::string want = found->positional;
  bool ok = kinds == want;
  if (want == "c") ok = kinds == "nnnn" || (kinds == "pp" && !line.arguments[0].relative && !line.arguments[1].relative);
  if (!ok) {
    problem = line.operation + " takes " + arguments_in_words(found->positional) + ", e.g. " + found->example;
    return false;
  }
  for (const auto& [key, value] : line.options) {
    bool allowed = false;
    for (const std::string& o : found->options) allowed = allowed || o == key;
    double v = 0;
    bool readable = key == "screen" ? (value == "true" || value == "false") : read_number(value, v);
    if (!allowed || !readable) {
      problem = "bad option " + quoted_input(key + "=" + value) + ": " + line.operation + " takes " +
                options_in_words(*found) + ", e.g. " + found->example;
      return false;
    }
  }
  return true;
}

// Reads one line of a script into `line`; false with a message in `problem` when it cannot be read. A blank or
// comment line leaves the operation empty.
bool read_line(const std::string& text, int number, Line& line, std::string& problem) {
  line.number = number;
  std::istringstream words(text);
  std::string first, name, extra;
  words >> first >> name >> extra;
  if (first == "shot") {
    // A picture name is a plain file name, never a path.
    if (!valid_picture_name(name) || (!extra.empty() && extra[0] != '#')) {
      problem = "shot takes one plain picture name (letters, digits, _, - and .), e.g. shot title";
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
  uint64_t errors_before = error_count(run.d);
  Call call{run, run.d, line, line.arguments, shots_dir, out, err};
  operation_named(line.operation)->run(call);
  if (error_count(run.d) != errors_before)
    report(run, err, line.number) << "error " << last_error(run.d) << " " << error_message(last_error(run.d)) << "\n";
}

}  // namespace

std::string console_operations() {
  std::string names;
  for (const Operation& o : operations) names += (names.empty() ? "" : ", ") + std::string(o.name);
  return names;
}

int run_draw_console(LineReader& script, const std::string& script_name, const std::string& shots_dir,
                     std::ostream& out, std::ostream& err) {
  ConsoleRun run;
  run.script_name = quoted_input(script_name);
  set_error_skipping(run.d, true);
  set_screen_mode(run.d, graphics_mode);
  // Each line runs as it is read: the script is never held whole.
  std::string text;
  while (script.next(text)) {
    Line line;
    std::string problem;
    if (!read_line(text, script.line_number(), line, problem)) {
      report(run, err, script.line_number()) << problem << "\n";
      return 2;
    }
    if (!line.operation.empty()) run_line(run, line, shots_dir, out, err);
  }
  if (!script.error().empty()) {
    err << "torval-quine-draw: " << script.error() << "\n";
    return 2;
  }
  out.flush();
  return run.pictures_lost > 0 || !out ? 4 : 0;
}

int run_draw_console(const std::string& script, const std::string& script_name, const std::string& shots_dir,
                     std::ostream& out, std::ostream& err) {
  LineReader reader(script);
  return run_draw_console(reader, script_name, shots_dir, out, err);
}
