// torval-quine-draw SCRIPT-FILE [--shots DIR]: the display console.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "host/command_line.h"
#include "host/draw_console.h"

namespace {

struct DrawOptions {
  std::string script_file;  // "-" reads standard input
  std::string shots_dir = ".";
};

const char* const description =
    "The display console of The Canadian TORVAL-QUINE: runs a script of display operations, one a line, on\n"
    "the 640 x 480 graphics screen, prints what the reading operations return and writes the pictures that the\n"
    "script asks for. SCRIPT-FILE - reads the script from standard input.";

const char* const footer =
    "Script lines: plot_point 8,0 colour=9; draw_line 0,0 @8,3; set_viewport 0 56 639 424 fill=15;\n"
    "draw_arc 208,405 10 start=0.61 end=5.76 aspect=1.25; draw_macro \"r8 f32 e32\"; print_text \"\\xB0 text\";\n"
    "set_variable 0 6; shot NAME (writes NAME.png and NAME.json); # starts a comment. An operation that fails\n"
    "is reported on standard error with its line and the error, and the script goes on.\n"
    "\n"
    "Exit status:\n"
    "  0  the script ran\n"
    "  2  a usage error, a script that cannot be read, or a line that cannot be understood (nothing runs)";

// Reads the command line into `options`. Returns the exit status when the program ends here (help, version, a
// usage error), nothing when the run goes ahead.
std::optional<int> parse_command_line(int argc, char** argv, DrawOptions& options) {
  CLI::App app;
  set_up_parser(app, "torval-quine-draw", description, "torval-quine-draw SCRIPT-FILE [OPTIONS]", footer);
  app.add_option("SCRIPT-FILE", options.script_file, "The script of display operations; - for standard input")
      ->type_name("");
  app.add_option("--shots", options.shots_dir, "The folder for pictures (the current folder), made when it does "
                 "not exist")
      ->type_name("DIR");
  try {
    app.parse(argc, argv);
    // Checked here rather than by the parser, so that an unknown option is named first.
    if (options.script_file.empty()) throw CLI::RequiredError("SCRIPT-FILE");
  } catch (const CLI::ParseError& error) {
    return parse_stopped(app, error, std::cout, std::cerr);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  DrawOptions options;
  if (std::optional<int> status = parse_command_line(argc, argv, options)) return *status;
  std::ostringstream text;
  if (options.script_file == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream file(options.script_file, std::ios::binary);
    if (!file) {
      std::cerr << "torval-quine-draw: cannot read " << options.script_file << "\n";
      return 2;
    }
    text << file.rdbuf();
  }
  std::string error;
  if (!make_picture_folder(options.shots_dir, error)) {
    std::cerr << "torval-quine-draw: " << error << "\n";
    return 2;
  }
  return run_draw_console(text.str(), options.shots_dir, std::cout, std::cerr);
}
