// What the three programs share on their command lines: --help and --version, the usage line, and one way of
// reporting an option that cannot be taken.
#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>

// The project's version, as the build gives it.
const char* project_version();

// Sets up a parser: the program's name, what it is (the help's first paragraph), its usage line (after
// "Usage: ") and the text that follows the options (keys, exit statuses). --help and --version come with it.
void set_up_parser(CLI::App& app, const std::string& name, const std::string& description, const std::string& usage,
                   const std::string& footer);

// Ends a parse that stopped: --help or --version printed on `out` gives 0; an error is named on `err` in one
// line followed by the usage hint, and gives 2.
int parse_stopped(const CLI::App& app, const CLI::ParseError& error, std::ostream& out, std::ostream& err);

// Reports an argument that the parser took but that cannot be used (a file that cannot be read), as
// parse_stopped reports an error; gives 2.
int argument_failed(const CLI::App& app, const std::string& message, std::ostream& err);

// Makes the picture folder, and the folders above it, when it does not exist; false, with a message in `error`,
// when it cannot be made or is not a folder.
bool make_picture_folder(const std::string& dir, std::string& error);
