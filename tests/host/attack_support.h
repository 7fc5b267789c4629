// What the attack tests share: the programs started with a hostile standard output, a memory limit or an
// ignored SIGPIPE; small disks and read-only folders of our own; and a look at what a run left in a folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/command_runner.h"

namespace attack {

namespace fs = std::filesystem;

enum class Output {
  file,         // a file, read back afterwards
  full_device,  // /dev/full: every write fails with ENOSPC
  closed,       // no standard output at all
  closed_pipe,  // a pipe whose reader has gone
};

struct Launch {
  std::vector<std::string> args;  // the program first
  Output output = Output::file;
  bool ignore_sigpipe = false;
  size_t memory_limit = 0;  // bytes of address space, 0 for none
  std::string input_file = "/dev/null";
  size_t file_size_limit = 0;  // the bytes a file may grow to (beyond them a write raises SIGXFSZ), 0 for none
  std::function<void(pid_t)> while_running;  // called with the program's process id while it runs
};

struct Outcome {
  int status = -1;  // the exit status, or -1 when a signal ended the process
  int signal = 0;   // the signal that ended it
  std::string out, err;
};

// Runs the program in `work` (its standard output and error go to files there) and waits for it.
Outcome launch(const Launch& how, const fs::path& work);

// Stops the running program now and then (SIGSTOP) until it is caught with a hidden temporary file in `folder`, a
// picture being written; then sends it `signal_number` and lets it go on. Whether it was caught so before it ended.
bool signal_while_writing(pid_t program, const fs::path& folder, int signal_number);

// The program built beside the tests, by name.
std::string program(const std::string& name);

// Mounts a tmpfs with `options` ("size=40k", "ro") at `dir`, visible to this process and its children only; false
// with the reason in `why` when the process may not (not root, no mount namespaces).
bool mount_small_disk(const fs::path& dir, const std::string& options, std::string& why);
void unmount(const fs::path& dir);

// The entries of `dir` that are not whole pictures: anything but a PNG that reads to its end and a JSON text
// that ends its object, each named with what is wrong with it.
std::vector<std::string> not_whole_pictures(const fs::path& dir);

// The picture names of `dir` (file names without .png or .json), sorted, each once.
std::vector<std::string> picture_names(const fs::path& dir);

// The whole of a file.
using ::slurp;

// How a case prepares the picture folder work/shots.
enum class Folder {
  plain,        // an empty folder
  small_disk,   // a small disk: the first pictures fit, later ones do not
  read_only,    // a read-only disk
  missing,      // no folder at all
  a_file,       // a plain file where the folder should be
  planted,      // links at picture names, pointing at a file and a folder outside
};

// What work/victim holds: the file that planted links point at (work/victim-folder is the folder one points at).
extern const std::string victim_text;

// Makes work (when it is not there), work/victim and the empty work/victim-folder.
void make_victims(const fs::path& work);

// Prepares work/shots for `folder`: a small disk mounted with `small_disk_options`; for planted links, the first of
// `planted` as a PNG and the second as a JSON text linked to the victim file, the third as a PNG linked to the
// victim folder. False, with the reason in `why`, when this machine cannot make it.
bool prepare_folder(const fs::path& work, Folder folder, const std::string& small_disk_options,
                    const std::vector<std::string>& planted, std::string& why);

// Checks what a run left on disk: the victims untouched and, when work/shots is a folder, only whole pictures in
// it: on a small disk some of `all_pictures`, each of the others named as lost in `err` (at least one of them when
// `some_lost`); elsewhere exactly `pictures`.
// How a run ended: its status (-1: ended quietly by SIGPIPE), each message on standard error, and no raw
// escape byte and no flood of text there.
void expect_ending(const Outcome& r, int status, const std::vector<std::string>& messages);

void expect_what_is_left(const fs::path& work, Folder folder, const std::string& err,
                         const std::vector<std::string>& pictures, const std::vector<std::string>& all_pictures,
                         bool some_lost);

// A row's description as the name of its test: each word capitalised and joined, digits kept, other signs left
// out ("a closed pipe, SIGPIPE ignored": AClosedPipeSIGPIPEIgnored; "read-only": ReadOnly; "4,096": 4096).
std::string test_name(const std::string& description);

// A signal that ends a program while it writes a picture: the row of the runner's and the console's signal
// tables.
struct SignalCase {
  const char* name;
  int signal;
  size_t file_size_limit;  // 0: the signal is sent while a temporary file is in the folder
};

inline void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

// Whether the build runs under AddressSanitizer, whose shadow memory a limit on the address space forbids.
bool under_address_sanitizer();

}  // namespace attack
