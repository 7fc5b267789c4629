// The programs' shared command-line handling.
#include "host/common/command_line.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <system_error>

#include "host/common/quoting.h"

namespace {

// Where an option's description starts in the help.
constexpr size_t description_column = 26;

// A value from outside, quoted for a message.
std::string quote(const std::string& value) { return "\"" + quoted_input(value) + "\""; }

// The columns a text takes: its characters, UTF-8 continuation bytes not counted.
size_t columns(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// The column where a line's text starts: after its leading spaces, and after a short first column that two
// spaces end ("  2  a usage error", "  index page    A editorial").
size_t hanging_indent(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  size_t gap = line.find("  ", start);
  if (gap != std::string::npos && gap < 30) {
    size_t text = line.find_first_not_of(' ', gap);
    if (text != std::string::npos) return text;
  }
  return start;
}

// One line broken at its spaces into lines of at most `width` columns, each after the first indented by
// `indent` spaces.
void wrap_line(const std::string& line, size_t width, size_t indent, std::string& out) {
  std::string rest = line;
  while (columns(rest) > width) {
    // The last space at or before the width, past the indent.
    size_t cut = std::string::npos, seen = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
      if ((rest[i] & 0xc0) != 0x80) ++seen;
      if (seen > width + 1) break;
      if (rest[i] == ' ' && i > indent) cut = i;
    }
    if (cut == std::string::npos) break;  // one word longer than the line: left whole
    out += rest.substr(0, cut);
    out += '\n';
    size_t next = rest.find_first_not_of(' ', cut);
    rest = std::string(indent, ' ') + (next == std::string::npos ? std::string() : rest.substr(next));
  }
  out += rest;
}

// The values an option takes, said in a sentence: "sharp or whole", "the name of a folder"; a value that may
// be left out is written in brackets ("[FILE]").
std::string values_in_words(const std::string& values) {
  if (values.size() > 2 && values.front() == '[' && values.back() == ']')
    return values_in_words(values.substr(1, values.size() - 2)) + " or nothing";
  if (values.find('|') != std::string::npos) {
    std::vector<std::string> choices;
    std::istringstream in(values);
    for (std::string choice; std::getline(in, choice, '|');) choices.push_back(choice);
    std::string said;
    for (size_t i = 0; i < choices.size(); ++i)
      said += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    return said;
  }
  struct Placeholder {
    const char* name;
    const char* said;
  };
  static const Placeholder placeholders[] = {
      {"DIR", "the name of a folder"}, {"FILE", "the name of a file"}, {"SCRIPT", "a key script such as 'x x {Esc}'"}};
  for (const Placeholder& p : placeholders)
    if (values == p.name) return p.said;
  return values.empty() ? "a value" : "a value (" + values + ")";
}

std::string what_it_takes(const CLI::Option& option) { return values_in_words(option.get_option_text()); }

bool is_flag(const CLI::Option& option) { return option.get_expected_max() == 0; }

// The help, laid out as a person would write it: the description, the usage line, the arguments and the options
// (each with the values it takes, its description wrapped beside it), then the footer.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::string usage) : usage_(std::move(usage)) {}
  const std::string& usage() const { return usage_; }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string out = wrapped(app->get_description()) + "\n\nUsage: " + usage_ + "\n";
    auto section = [&](const char* title, bool positional) {
      std::vector<const CLI::Option*> options =
          app->get_options([&](const CLI::Option* o) { return o->get_positional() == positional; });
      if (options.empty()) return;
      out += std::string("\n") + title + ":\n";
      for (const CLI::Option* option : options) out += option_entry(*option, positional);
    };
    section("Arguments", true);
    section("Options", false);
    if (!app->get_footer().empty()) out += "\n" + wrapped(app->get_footer()) + "\n";
    return out;
  }

 private:
  static std::string option_entry(const CLI::Option& option, bool positional) {
    std::string names = positional ? option.get_name(true, false) : option.get_name(false, true);
    for (size_t comma = names.find(','); comma != std::string::npos; comma = names.find(',', comma + 2))
      names.replace(comma, 1, ", ");
    std::string left = "  " + names;
    // The values as the option was given them to write ("sharp|whole", "DIR"); one left without says VALUE,
    // never the parser's type.
    if (!positional && !is_flag(option))
      left += " " + (option.get_option_text().empty() ? std::string("VALUE") : option.get_option_text());
    std::string entry;
    if (columns(left) + 2 > description_column) {
      entry = left + "\n" + std::string(description_column, ' ');
    } else {
      entry = left + std::string(description_column - columns(left), ' ');
    }
    std::string text;
    wrap_line(option.get_description(), help_width - description_column, 0, text);
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      text.insert(at + 1, std::string(description_column, ' '));
    return entry + text + "\n";
  }

  std::string usage_;
};

// The option whose name starts `message`, the longest that does; null when none does.
const CLI::Option* option_starting(const CLI::App& app, const std::string& message) {
  const CLI::Option* found = nullptr;
  size_t longest = 0;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      std::string written = "--" + name;
      if (message.rfind(written, 0) == 0 && written.size() > longest) found = option, longest = written.size();
    }
    std::string name = option->get_name();
    if (!name.empty() && message.rfind(name, 0) == 0 && name.size() > longest) found = option, longest = name.size();
  }
  return found;
}

std::string usage_hint(const CLI::App& app) {
  auto formatter = std::dynamic_pointer_cast<HelpFormatter>(app.get_formatter());
  std::string usage = formatter ? formatter->usage() : app.get_name() + " [OPTIONS]";
  return "Usage: " + usage + "  (" + app.get_name() + " --help tells more)";
}

// The option whose name starts a message of the parser's ("--scale: 1 required ... missing"), or the part after
// its first ": " ("Could not convert: --terminal = maybe"); null when none does.
const CLI::Option* option_named_in(const CLI::App& app, const std::string& whole) {
  size_t colon = whole.find(": ");
  for (const std::string& message : {whole, colon == std::string::npos ? std::string() : whole.substr(colon + 2)}) {
    if (const CLI::Option* found = option_starting(app, message)) return found;
  }
  return nullptr;
}

// A stopped parse said as one plain sentence.
std::string sentence_for(const CLI::App& app, const CLI::ParseError& error) {
  std::string message = error.what();
  if (dynamic_cast<const OptionError*>(&error) != nullptr) return message;
  const CLI::Option* option = option_named_in(app, message);
  if (option != nullptr && (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr ||
                            dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
                            dynamic_cast<const CLI::ValidationError*>(&error) != nullptr)) {
    std::string name = option->get_name();
    return is_flag(*option) ? name + " takes no value" : name + " takes " + what_it_takes(*option);
  }
  if (option != nullptr && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
    return option->get_name() + " is needed; it takes " + what_it_takes(*option);
  auto joined = [&](const char* word, const std::string& sentence) -> std::string {
    size_t at = message.find(word);
    if (at == std::string::npos) return "";
    std::string first = message.substr(0, at), second = message.substr(at + std::string(word).size());
    return sentence == "needs" ? first + " is taken only with " + second
                               : first + " and " + second + " cannot be given together";
  };
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    std::string said = joined(" requires ", "needs");
    if (!said.empty()) return quoted_input(said);
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    std::string said = joined(" excludes ", "excludes");
    if (!said.empty()) return quoted_input(said);
  }
  return "the command line cannot be taken: " + quote(message);
}

}  // namespace

const char* project_version() { return TQ_VERSION; }

std::string wrapped(const std::string& text, size_t width) {
  std::string out;
  std::istringstream in(text);
  bool first = true;
  for (std::string line; std::getline(in, line);) {
    if (!first) out += '\n';
    first = false;
    wrap_line(line, width, hanging_indent(line), out);
  }
  return out;
}

void set_up_parser(CLI::App& app, const std::string& name, const std::string& description, const std::string& usage,
                   const std::string& footer) {
  app.name(name);
  app.description(description);
  app.footer(footer);
  app.formatter(std::make_shared<HelpFormatter>(usage));
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", name + " " + project_version(), "Print the name and version and exit");
  // What the parser cannot place is named by parse_options, in our words.
  app.allow_extras(true);
}

CLI::Option* add_choice(CLI::App& app, const std::string& name, std::string& value,
                        const std::vector<std::string>& choices, const std::string& description) {
  std::string values;
  for (const std::string& choice : choices) values += (values.empty() ? "" : "|") + choice;
  CLI::Option* option = app.add_option(name, value, description)->option_text(values);
  std::string said = what_it_takes(*option);
  option->check(CLI::Validator(
      [name, choices, said](std::string& given) -> std::string {
        if (std::find(choices.begin(), choices.end(), given) == choices.end())
          throw OptionError(name + " takes " + said + ", not " + quote(given));
        return "";
      },
      ""));
  return option;
}

void parse_options(CLI::App& app, int argc, char** argv) {
  app.parse(argc, argv);
  std::vector<std::string> extras = app.remaining();
  if (extras.empty()) return;
  const std::string& first = extras.front();
  if (first.size() > 1 && first[0] == '-') throw OptionError("there is no option " + quote(first));
  std::vector<CLI::Option*> arguments = app.get_options([](const CLI::Option* o) { return o->get_positional(); });
  if (arguments.empty()) throw OptionError("only options are taken, not " + quote(first));
  throw OptionError("one " + arguments.front()->get_name() + " is taken, and " + quote(first) + " is one too many");
}

int parse_stopped(const CLI::App& app, const CLI::ParseError& error, std::ostream& out, std::ostream& err) {
  if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr) {
    out << app.help();
    return 0;
  }
  if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
    out << error.what() << "\n";
    return 0;
  }
  return argument_failed(app, sentence_for(app, error), err);
}

int argument_failed(const CLI::App& app, const std::string& message, std::ostream& err) {
  err << app.get_name() << ": " << message << "\n" << usage_hint(app) << "\n";
  return 2;
}

bool make_picture_folder(const std::string& dir, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  if (!code && std::filesystem::is_directory(dir, code)) return true;
  error = "cannot make the picture folder " + quote(dir) + (code ? ": " + code.message() : ": not a folder");
  return false;
}
