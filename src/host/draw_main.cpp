// torval-quine-draw SCRIPT-FILE [--shots DIR]: the display console.
#include <iostream>
#include <string>

#include "host/draw_console.h"
#include "host/guarded_main.h"
#include "host/line_reader.h"
#include "host/standard_output.h"

namespace {

int draw_main(int argc, char** argv) {
  std::string script_file, shots_dir = ".";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--shots" && i + 1 < argc) {
      shots_dir = argv[++i];
    } else if (script_file.empty()) {
      script_file = arg;
    } else {
      std::cerr << "usage: torval-quine-draw SCRIPT-FILE [--shots DIR]\n";
      return 2;
    }
  }
  if (script_file.empty()) {
    std::cerr << "usage: torval-quine-draw SCRIPT-FILE [--shots DIR]\n";
    return 2;
  }
  LineReader script = LineReader::open(script_file);
  StandardOutputBuffer output;
  std::ostream out(&output);
  int status = run_draw_console(script, shots_dir, out, std::cerr);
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
