#include "host/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "host/quoting.h"

namespace {

// A temporary name beside NAME, hidden and unlikely to be taken: ".NAME.XXXXXXXX".
std::string temporary_name(const std::string& name) {
  static std::minstd_rand generator(static_cast<unsigned>(::getpid()) ^ std::random_device{}());
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(generator()));
  return "." + name + suffix;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool write_whole_file(const std::string& dir, const std::string& name, std::string_view bytes, std::string& error) {
  std::string folder = dir.empty() ? std::string(".") : dir;
  std::string path = folder + "/" + name;
  auto fail = [&](int error_number) {
    error = "cannot write " + quoted_input(path) + ": " + std::strerror(error_number);
    return false;
  };
  // A new file that is ours alone: O_EXCL refuses a name that exists, a link included, and O_NOFOLLOW makes
  // sure no link is ever followed at the last step.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "/" + temporary_name(name);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);
  bool written = write_all(fd, bytes);
  int write_errno = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    write_errno = errno;
  }
  // rename() puts the new file at the name: a link standing there is replaced, not followed.
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    if (written) write_errno = errno;
    ::unlink(temporary.c_str());
    return fail(write_errno);
  }
  return true;
}
