// Files written whole or not at all: the bytes go to new temporary files in the same folder, which take the
// files' names only once every byte of every file is written and the files are closed. A reader of the folder
// sees the old files or the new ones, never a part; a link standing at a name is replaced, and what it points
// at is never touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct WholeFile {
  std::string name;  // a plain file name
  std::string_view bytes;
};

// Makes each signal that ends the program from outside (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
// SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF) first remove the temporary files of a write under way, then end
// the program by that signal as before. A signal inherited as ignored stays ignored. For programs that have no
// handlers of their own for these signals.
void remove_temporaries_on_ending_signals();

// Writes each file as DIR/NAME. False, with "cannot write DIR/NAME: reason" in `error`, when the folder cannot
// take one of them; none of them is then changed, and nothing of the attempt is left in the folder (nor when an
// exception, or one of the signals above, ends the write).
bool write_whole_files(const std::string& dir, const std::vector<WholeFile>& files, std::string& error);
