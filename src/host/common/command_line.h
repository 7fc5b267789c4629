// What the three programs share on their command lines: --help and --version, the help's layout, and one way of
// reporting an option that cannot be taken, in one plain sentence.
#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <vector>

// The project's version, as the build gives it.
const char* project_version();

// The widest line of a help text, in columns.
constexpr size_t help_width = 100;

// A command line that cannot be taken, said as a sentence of our own (without the program's name).
class OptionError : public CLI::ParseError {
 public:
  explicit OptionError(const std::string& sentence) : CLI::ParseError("OptionError", sentence, 2) {}
};

// Sets up a parser: the program's name, what it is (the help's first paragraph), its usage line (after
// "Usage: ") and the text that follows the options (keys, exit statuses). --help and --version come with it,
// and the help is laid out by our formatter: each option with the values a person writes ("--scale
// sharp|whole"), its description wrapped at help_width.
void set_up_parser(CLI::App& app, const std::string& name, const std::string& description, const std::string& usage,
                   const std::string& footer);

// Adds an option that takes one of `choices` into `value`; the help writes it "--name a|b", and any other value
// is refused with a sentence that names the option and its choices.
CLI::Option* add_choice(CLI::App& app, const std::string& name, std::string& value,
                        const std::vector<std::string>& choices, const std::string& description);

// Parses the command line; throws a CLI::ParseError for --help, --version, and for an option or argument that
// cannot be taken (an unknown option, an argument too many), each an OptionError or one of the parser's own.
void parse_options(CLI::App& app, int argc, char** argv);

// Ends a parse that stopped: --help or --version printed on `out` gives 0; an error is named on `err` in one
// plain sentence, followed by the usage hint, and gives 2.
int parse_stopped(const CLI::App& app, const CLI::ParseError& error, std::ostream& out, std::ostream& err);

// Reports an argument that the parser took but that cannot be used (a file that cannot be read), as
// parse_stopped reports an error; gives 2.
int argument_failed(const CLI::App& app, const std::string& message, std::ostream& err);

// `text` with every line longer than `width` columns broken at its spaces; a broken line goes on under the
// start of its text (its leading spaces kept).
std::string wrapped(const std::string& text, size_t width = help_width);

// Makes the picture folder, and the folders above it, when it does not exist; false, with a message in `error`,
// when it cannot be made or is not a folder.
bool make_picture_folder(const std::string& dir, std::string& error);
