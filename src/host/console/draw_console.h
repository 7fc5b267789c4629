// The display console: runs a script of display operations, one per line,
// and writes pictures. It is how the display layer is tried from outside.
#pragma once

#include <iosfwd>
#include <string>

class LineReader;

// Runs the script, each line as it is read; results of reading operations go to `out`, errors to `err`, each
// as "torval-quine-draw: SCRIPT:LINE: what is wrong" with `script_name` for SCRIPT. Returns
// the exit status: 0; 2 when a line cannot be read (the lines before it have run, none after it runs) or the
// script cannot be read further; 4 when a picture could not be written or `out` failed (the script runs to its
// end).
int run_draw_console(LineReader& script, const std::string& script_name, const std::string& shots_dir,
                     std::ostream& out, std::ostream& err);

// The names of the console's operations, in the order the help lists them, joined by ", ".
std::string console_operations();

// The same for a script given as a text.
int run_draw_console(const std::string& script, const std::string& script_name, const std::string& shots_dir,
                     std::ostream& out, std::ostream& err);
