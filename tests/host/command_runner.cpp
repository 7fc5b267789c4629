#include "host/command_runner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string slurp(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

CommandResult run_command(const std::string& command, const std::filesystem::path& out_file,
                          const std::filesystem::path& err_file) {
  std::string line = command + " >" + quoted(out_file.string()) +
                     (err_file.empty() ? std::string(" 2>&1") : " 2>" + quoted(err_file.string()));
  int raw = std::system(line.c_str());
  CommandResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out_file);
  if (!err_file.empty()) r.err = slurp(err_file);
  return r;
}
