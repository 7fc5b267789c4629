// torval-quine-draw SCRIPT-FILE [--shots DIR]: the display console.
#include <iostream>
#include <optional>
#include <string>

#include "host/command_line.h"
#include "host/draw_console.h"
#include "host/guarded_main.h"
#include "host/line_reader.h"
#include "host/standard_output.h"
#include "host/whole_file.h"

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
    "  2  a usage error, a script that cannot be read, or a line that cannot be understood (the script stops\n"
    "     there; the lines before it have run)\n"
    "  4  a picture or the results could not be written (each loss is named)";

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

int draw_main(int argc, char** argv) {
  DrawOptions options;
  if (std::optional<int> status = parse_command_line(argc, argv, options)) return *status;
  remove_temporaries_on_ending_signals();
  std::string error;
  if (!make_picture_folder(options.shots_dir, error)) {
    std::cerr << "torval-quine-draw: " << error << "\n";
    return 2;
  }
  LineReader script = LineReader::open(options.script_file);
  StandardOutputBuffer output;
  std::ostream out(&output);
  int status = run_draw_console(script, options.shots_dir, out, std::cerr);
  if (!output.error().empty()) {
    std::cerr << "torval-quine-draw: cannot write the results to standard output: " << output.error() << "\n";
    if (status != 2) status = output_lost_status;  // a line that cannot be read is named first
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return guarded_main("torval-quine-draw", [&] { return draw_main(argc, argv); });
}
