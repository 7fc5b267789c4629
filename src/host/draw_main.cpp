// torval-quine-draw SCRIPT-FILE [--shots DIR]: the display console.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/draw_console.h"

int main(int argc, char** argv) {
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
  std::ostringstream text;
  if (script_file == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream file(script_file, std::ios::binary);
    if (!file) {
      std::cerr << "torval-quine-draw: cannot read " << script_file << "\n";
      return 2;
    }
    text << file.rdbuf();
  }
  return run_draw_console(text.str(), shots_dir, std::cout, std::cerr);
}
