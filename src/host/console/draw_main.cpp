// torval-quine-draw SCRIPT-FILE [--shots DIR]: the display console.
#include <iostream>
#include <optional>
#include <string>

#include "host/common/command_line.h"
#include "host/common/guarded_main.h"
#include "host/common/line_reader.h"
#include "host/common/standard_output.h"
#include "host/common/whole_file.h"
#include "host/console/draw_console.h"

namespace {

struct DrawOptions {
  std::string script_file;  // "-" reads standard input
  std::string shots_dir = ".";
};

const char* const description =
    "The display console of The Canadian TORVAL-QUINE: runs a script of display operations, one a line, on the "
    "640 x 480 graphics screen, prints what the reading operations return and writes the pictures that the "
    "script asks for.";

// The help's text after the options; the operations' names come from the console itself.
std::string footer() {
  return "Script lines, one operation each (# starts a comment), for example:\n"
    "  plot_point 8,0 colour=9\n"
    "  draw_line 0,0 @8,3\n"
    "  set_viewport 0 56 639 424 fill=15\n"
    "  draw_arc 208,405 10 start=0.61 end=5.76 aspect=1.25\n"
    "  draw_macro \"r8 f32 e32\"\n"
    "  print_text \"\\xB0 text\"\n"
    "  set_variable 0 6\n"
    "  shot NAME                (writes NAME.png and NAME.json)\n"
    "Operations: " + console_operations() + ".\n"
    "A line that cannot be understood, or an operation that fails, is named on standard error as "
    "\"torval-quine-draw: SCRIPT:LINE: what is wrong\"; an operation that fails does not stop the script.\n"
    "\n"
    "Exit status:\n"
    "  0  the script ran\n"
    "  1  a failure of the program itself (one line says what)\n"
    "  2  a usage error, a script that cannot be read, a picture folder that cannot be made, or a line that "
    "cannot be understood (the script stops there; the lines before it have run)\n"
    "  4  a picture or the results could not be written (each loss is named); the script goes on";
}

// Reads the command line into `options`. Returns the exit status when the program ends here (help, version, a
// usage error), nothing when the run goes ahead.
std::optional<int> parse_command_line(int argc, char** argv, DrawOptions& options) {
  CLI::App app;
  set_up_parser(app, "torval-quine-draw", description, "torval-quine-draw SCRIPT-FILE [OPTIONS]", footer());
  app.add_option("SCRIPT-FILE", options.script_file, "The script of display operations; - reads it from standard "
                 "input");
  app.add_option("--shots", options.shots_dir, "The folder for pictures (the current folder), made when it does "
                 "not exist")
      ->option_text("DIR");
  try {
    parse_options(app, argc, argv);
    // Checked here rather than by the parser, so that an unknown option is named first.
    if (options.script_file.empty())
      throw OptionError("a SCRIPT-FILE is needed (- reads it from standard input)");
  } catch (const CLI::ParseError& error) {
    return parse_stopped(app, error, std::cout, std::cerr);
  }
  std::string error;
  if (!make_picture_folder(options.shots_dir, error)) return argument_failed(app, error, std::cerr);
  return std::nullopt;
}

int draw_main(int argc, char** argv) {
  DrawOptions options;
  if (std::optional<int> status = parse_command_line(argc, argv, options)) return *status;
  remove_temporaries_on_ending_signals();
  LineReader script = LineReader::open(options.script_file);
  StandardOutputBuffer output;
  std::ostream out(&output);
  const std::string script_name = options.script_file == "-" ? "(standard input)" : options.script_file;
  int status = run_draw_console(script, script_name, options.shots_dir, out, std::cerr);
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
