// The rooms of the source and what each may include, held to the table of src/README.md: the table is read from
// that file, so that what it says and what the build checks cannot drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What one room may include besides its own headers.
struct RoomRule {
  std::set<std::string> rooms;    // whole rooms, as "display"
  std::set<std::string> headers;  // single headers, as "display/keys.h"
  bool any_outside = false;       // any header from outside the project, not only the standard library
};

using RoomTable = std::map<std::string, RoomRule>;

// The names written in backticks in a cell of the table.
std::vector<std::string> quoted_names(const std::string& cell) {
  std::vector<std::string> names;
  static const std::regex quoted("`([^`]*)`");
  for (auto m = std::sregex_iterator(cell.begin(), cell.end(), quoted); m != std::sregex_iterator(); ++m)
    names.push_back((*m)[1].str());
  return names;
}

std::vector<std::string> table_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
  return cells;
}

// Reads the table of rooms from the text of the README: the table whose first column is "room", one row per room
// or group of rooms. Leaves the reason in `problem` when there is no such table or a row cannot be read.
RoomTable read_room_table(const std::string& readme, std::string& problem) {
  RoomTable table;
  std::istringstream in(readme);
  bool in_table = false;
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    if (!in_table) {
      in_table = line.rfind("| room |", 0) == 0;
      continue;
    }
    if (line.rfind("|---", 0) == 0) continue;
    if (line.empty() || line[0] != '|') break;
    const std::vector<std::string> cells = table_cells(line);
    const std::string where = "line " + std::to_string(line_number) + " of the table: ";
    if (cells.size() != 4) {
      problem = where + "expected four columns, found " + std::to_string(cells.size());
      return {};
    }
    RoomRule rule;
    for (const std::string& name : quoted_names(cells[2])) {
      if (name.empty()) continue;
      if (name.back() == '/') {
        rule.rooms.insert(name.substr(0, name.size() - 1));
      } else {
        rule.headers.insert(name);
      }
    }
    const size_t text_start = cells[3].find_first_not_of(' ');
    const std::string outside = text_start == std::string::npos ? "" : cells[3].substr(text_start);
    if (outside.rfind("any", 0) == 0) {
      rule.any_outside = true;
    } else if (outside.rfind("the standard library", 0) != 0) {
      problem = where + "the last column says neither \"the standard library\" nor \"any\"";
      return {};
    }
    bool named = false;
    for (const std::string& room : quoted_names(cells[0])) {
      if (room.empty() || room.back() != '/') continue;
      table[room.substr(0, room.size() - 1)] = rule;
      named = true;
    }
    if (!named) {
      problem = where + "the first column names no room (a folder in backticks, ending in /)";
      return {};
    }
  }
  if (table.empty()) problem = "no table of rooms (a table whose first column is \"room\")";
  return table;
}

struct Include {
  int line;
  std::string name;  // what the include names, without its quotes or angle brackets
  bool quoted;       // "…", a header of the project; otherwise <…>
};

std::vector<Include> includes_of(const std::string& text) {
  std::vector<Include> found;
  static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
  std::istringstream in(text);
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    std::smatch m;
    if (std::regex_search(line, m, include_line)) found.push_back({line_number, m[2].str(), m[1].str() == "\""});
  }
  return found;
}

// The standard library's headers are named without a folder or an extension.
bool standard_header(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The room of a path of src/ (a file, or a header as it is included): its deepest folder that is a room of the
// table ("host/common" for "host/common/quoting.h"), else its first folder.
std::string room_of(const RoomTable& table, const std::string& path) {
  for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1))
    if (table.count(path.substr(0, slash)) != 0) return path.substr(0, slash);
  return path.substr(0, path.find('/'));
}

// "" when the room may include the header, otherwise why it may not.
std::string include_refused(const RoomTable& table, const std::string& room, const Include& include) {
  const auto rule = table.find(room);
  if (rule == table.end()) return room + "/ is not a room of the table";
  if (!include.quoted) {
    if (rule->second.any_outside || standard_header(include.name)) return "";
    return "<" + include.name + "> is not of the standard library, the only outside headers " + room +
           "/ may include";
  }
  if (include.name.find('/') == std::string::npos)
    return "\"" + include.name + "\" names no room: write it with its folder";
  const std::string included_room = room_of(table, include.name);
  if (included_room == room || rule->second.rooms.count(included_room) != 0 ||
      rule->second.headers.count(include.name) != 0)
    return "";
  return "\"" + include.name + "\" is not among what " + room + "/ may include";
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const fs::path source_dir = fs::path(TQ_SOURCE_DIR) / "src";

RoomTable readme_table() {
  std::string problem;
  RoomTable table = read_room_table(file_text(source_dir / "README.md"), problem);
  EXPECT_EQ(problem, "") << "in src/README.md";
  return table;
}

// The headers (as they are included: "display/font.h") that show `target`: itself, and every header that includes
// one of them, however deep. `includes` names each header's quoted includes.
std::set<std::string> headers_showing(const std::map<std::string, std::vector<std::string>>& includes,
                                      const std::string& target) {
  std::set<std::string> showing = {target};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [header, included] : includes)
      if (showing.count(header) == 0 && std::any_of(included.begin(), included.end(), [&](const std::string& name) {
            return showing.count(name) != 0;
          }))
        grew = showing.insert(header).second;
  }
  return showing;
}

// Every file of src/ by its path there, with its quoted includes.
std::map<std::string, std::vector<std::string>> source_includes() {
  std::map<std::string, std::vector<std::string>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source_dir)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::vector<std::string>& names = files[fs::relative(entry.path(), source_dir).generic_string()];
    for (const Include& include : includes_of(file_text(entry.path())))
      if (include.quoted) names.push_back(include.name);
  }
  return files;
}

}  // namespace

TEST(RoomRules, EveryIncludeOfTheSourceIsAllowed) {
  const RoomTable table = readme_table();
  ASSERT_FALSE(table.empty());
  std::set<std::string> rooms_with_code;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source_dir)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    const fs::path relative = fs::relative(entry.path(), source_dir);
    const std::string room = room_of(table, relative.generic_string());
    rooms_with_code.insert(room);
    for (const Include& include : includes_of(file_text(entry.path()))) {
      const std::string refused = include_refused(table, room, include);
      if (!refused.empty()) ADD_FAILURE() << "src/" << relative.string() << ":" << include.line << ": " << refused;
    }
  }
  // Every folder of code is a room of the table, and every room of the table holds code.
  for (const std::string& room : rooms_with_code) EXPECT_EQ(table.count(room), 1u) << room << "/ has no row";
  for (const auto& [room, rule] : table) EXPECT_EQ(rooms_with_code.count(room), 1u) << room << "/ holds no code";
}

// The display state's definition is the display layer's alone: outside display/ it is an incomplete type, so that
// the compiler refuses a page, the shell or a host that reads or writes a field.
TEST(RoomRules, OnlyTheDisplayLayerSeesTheDisplayStateDefinition) {
  const std::map<std::string, std::vector<std::string>> files = source_includes();
  const std::set<std::string> showing = headers_showing(files, "display/display_state.h");
  for (const auto& [file, included] : files) {
    if (file.rfind("display/", 0) == 0) continue;
    for (const std::string& name : included)
      EXPECT_EQ(showing.count(name), 0u) << "src/" << file << " includes " << name << ", which shows DisplayState";
  }
  // What pages, the shell and hosts include does not show it.
  for (const char* header : {"display/display.h", "display/keys.h", "display/display_host.h",
                             "display/display_types.h", "display/page_layout.h", "display/font.h",
                             "display/screen_reading.h", "display/glyph_masks.h"})
    EXPECT_EQ(showing.count(header), 0u) << header;
}

TEST(RoomRules, HeadersShowingAHeaderAreFoundThroughOthers) {
  const std::map<std::string, std::vector<std::string>> includes = {
      {"a/inner.h", {}},
      {"a/middle.h", {"a/inner.h"}},
      {"a/outer.h", {"a/other.h", "a/middle.h"}},
      {"a/other.h", {}},
      {"b/user.cpp", {"a/outer.h"}},
  };
  EXPECT_EQ(headers_showing(includes, "a/inner.h"),
            (std::set<std::string>{"a/inner.h", "a/middle.h", "a/outer.h", "b/user.cpp"}));
  EXPECT_EQ(headers_showing(includes, "a/other.h"), (std::set<std::string>{"a/other.h", "a/outer.h", "b/user.cpp"}));
}

TEST(RoomRules, TableOfTheReadmeAllowsWhatItSays) {
  const RoomTable table = readme_table();
  struct Case {
    const char* room;
    const char* line;
    bool allowed;
  };
  const Case cases[] = {
      {"display", "#include <vector>", true},
      {"display", "#include \"display/display_state.h\"", true},
      {"display", "#include <SDL.h>", false},
      {"display", "#include <unistd.h>", false},
      {"display", "#include \"shell/magazine.h\"", false},
      {"display", "#include \"host/common/screen_colours.h\"", false},
      {"title", "#include \"display/display.h\"", true},
      {"title", "#include \"display/font.h\"", true},
      {"title", "#include \"title/block_lettering.h\"", true},
      {"title", "#include \"display/raster.h\"", false},
      {"title", "#include \"display/display_state.h\"", false},
      {"title", "#include \"crossword/crossword.h\"", false},
      {"title", "#include \"shell/magazine.h\"", false},
      {"crossword", "#include \"host/common/picture.h\"", false},
      {"crossword", "#include <png.h>", false},
      {"editorial", "#include \"editorial_page.h\"", false},
      {"shell", "#include \"crossword/crossword.h\"", true},
      {"shell", "#include \"title/maple_leaf.h\"", true},
      {"shell", "#include \"display/keys.h\"", true},
      {"shell", "#include \"crossword/crossword_board.h\"", false},
      {"shell", "#include \"display/glyph_masks.h\"", false},
      {"shell", "#include \"host/headless/headless_host.h\"", false},
      {"shell", "#include \"host/common/quoting.h\"", false},
      {"shell", "#include <CLI/CLI.hpp>", false},
      {"host/common", "#include \"display/glyph_masks.h\"", true},
      {"host/common", "#include \"shell/magazine.h\"", false},
      {"host/common", "#include <png.h>", true},
      {"host/common", "#include \"host/headless/headless_host.h\"", false},
      {"host/common", "#include \"host/window/window_host.h\"", false},
      {"host/headless", "#include \"host/common/key_script.h\"", true},
      {"host/headless", "#include \"crossword/crossword_board.h\"", true},
      {"host/headless", "#include \"host/console/draw_console.h\"", false},
      {"host/console", "#include \"host/headless/headless_host.h\"", false},
      {"host/window", "#include \"host/common/picture_fit.h\"", true},
      {"host/window", "#include <SDL.h>", true},
      {"host/window", "#include \"host/terminal/terminal_host.h\"", false},
      {"host/terminal", "#include \"host/window/window_host.h\"", false},
      {"host/terminal", "#include \"host/common/quoting.h\"", true},
      {"host/web", "#include \"host/window/window_presenters.h\"", false},
      {"host/web", "#include \"host/common/saved_run.h\"", true},
      {"host/launcher", "#include \"host/window/window_host.h\"", true},
      {"host/launcher", "#include \"host/terminal/terminal_host.h\"", true},
      {"host/launcher", "#include \"host/headless/headless_host.h\"", false},
      {"host", "#include \"host/picture.h\"", false},
      {"tools", "#include <vector>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.room) + "/: " + c.line);
    const std::vector<Include> includes = includes_of(c.line);
    ASSERT_EQ(includes.size(), 1u);
    EXPECT_EQ(include_refused(table, c.room, includes[0]).empty(), c.allowed) << include_refused(table, c.room, includes[0]);
  }
}

TEST(RoomRules, IncludesAreFoundWithTheirLines) {
  const std::string text =
      "// #include \"host/commented_out.h\"\n"
      "#include <vector>\n"
      "\n"
      "  #  include \"display/display.h\"  // spaced\n"
      "#include\"display/font.h\"\n"
      "#ifdef __EMSCRIPTEN__\n"
      "#include <emscripten.h>\n"
      "#endif\n"
      "const char* text = \"#include <not_an_include>\";\n";
  const std::vector<Include> found = includes_of(text);
  struct Expected {
    int line;
    const char* name;
    bool quoted;
  };
  const Expected expected[] = {
      {2, "vector", false}, {4, "display/display.h", true}, {5, "display/font.h", true}, {7, "emscripten.h", false}};
  ASSERT_EQ(found.size(), std::size(expected));
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(found[i].line, expected[i].line);
    EXPECT_EQ(found[i].name, expected[i].name);
    EXPECT_EQ(found[i].quoted, expected[i].quoted);
  }
}

TEST(RoomRules, TableThatCannotBeReadIsNamed) {
  struct Case {
    const char* name;
    const char* readme;
    const char* problem;  // the start of the reason given
  };
  const Case cases[] = {
      {"no table", "# Rooms\n\nSome prose.\n", "no table of rooms"},
      {"three columns", "| room | library | may include |\n|---|---|---|\n| `display/` | `tq_display` | nothing |\n",
       "line 3 of the table: expected four columns"},
      {"outside headers said otherwise",
       "| room | library | may include | outside |\n|---|---|---|---|\n| `display/` | `tq_display` | nothing | some |\n",
       "line 3 of the table: the last column says neither"},
      {"no room named",
       "| room | library | may include | outside |\n|---|---|---|---|\n| display | `tq_display` | nothing | any |\n",
       "line 3 of the table: the first column names no room"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    const RoomTable table = read_room_table(c.readme, problem);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
  }
}

TEST(RoomRules, RowsGiveEachRoomItsOwnRule) {
  const std::string readme =
      "Prose before.\n\n"
      "| room | library | may include, besides its own headers | headers from outside the project |\n"
      "|---|---|---|---|\n"
      "| `low/` | `tq_low` | nothing else | the standard library |\n"
      "| `a/`, `b/` | `tq_a`, `tq_b` | `low/one.h` | the standard library |\n"
      "| `top/` | `tq_top` | `low/`, `a/` | any: everything |\n"
      "| `top/inner/` | `tq_inner` | `low/`, `top/` | the standard library |\n"
      "\n| `late/` | after the table | `top/` | any |\n";
  std::string problem;
  const RoomTable table = read_room_table(readme, problem);
  ASSERT_EQ(problem, "");
  struct Case {
    const char* room;
    const char* line;
    bool allowed;
  };
  const Case cases[] = {
      {"low", "#include \"low/two.h\"", true},  {"low", "#include \"a/x.h\"", false},
      {"a", "#include \"low/one.h\"", true},    {"a", "#include \"low/two.h\"", false},
      {"b", "#include \"low/one.h\"", true},    {"b", "#include \"a/x.h\"", false},
      {"b", "#include \"b/x.h\"", true},        {"top", "#include \"low/two.h\"", true},
      {"top", "#include \"b/x.h\"", false},     {"top", "#include <SDL.h>", true},
      {"a", "#include <SDL.h>", false},         {"late", "#include <vector>", false},
      {"top", "#include \"top/inner/x.h\"", false}, {"top/inner", "#include \"top/x.h\"", true},
      {"top/inner", "#include \"top/inner/y.h\"", true}, {"top/inner", "#include \"a/x.h\"", false},
      {"top/inner", "#include <SDL.h>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.room) + "/: " + c.line);
    EXPECT_EQ(include_refused(table, c.room, includes_of(c.line).at(0)).empty(), c.allowed);
  }
}
