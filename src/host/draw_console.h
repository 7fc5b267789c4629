// The display console: runs a script of display operations, one per line,
// and writes pictures. It is how the display layer is tried from outside.
#pragma once

#include <iosfwd>
#include <string>

// Runs the script; results of reading operations go to `out`, errors to `err`. Returns the exit status: 0, or 2
// when a line cannot be read (then nothing runs).
int run_draw_console(const std::string& script, const std::string& shots_dir, std::ostream& out, std::ostream& err);
