// Running a command through the shell from the tests: its exit status and what it wrote, read back from files.
#pragma once

#include <filesystem>
#include <string>

struct CommandResult {
  int status = -1;  // the exit status, or -1 when a signal ended the command
  std::string out, err;
};

// The whole of a file; "" when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// The text as one word for the shell, in single quotes.
std::string quoted(const std::string& text);

// Runs `command` with the shell, its standard output going to `out_file` and its standard error to `err_file`, and
// reads both back; with no `err_file` the standard error goes to `out_file` too, and `out` holds both.
CommandResult run_command(const std::string& command, const std::filesystem::path& out_file,
                          const std::filesystem::path& err_file = {});
