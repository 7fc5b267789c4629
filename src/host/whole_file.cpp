#include "host/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "host/quoting.h"

namespace {

// A temporary name beside NAME, hidden and unlikely to be taken: ".NAME.XXXXXXXX".
std::string temporary_name(const std::string& name) {
  static std::minstd_rand generator(static_cast<unsigned>(::getpid()) ^
                                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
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

bool write_whole_files(const std::string& dir, const std::vector<WholeFile>& files, std::string& error) {
  std::string folder = dir.empty() ? std::string(".") : dir;
  std::vector<std::string> temporaries;
  auto fail = [&](const std::string& name, int error_number) {
    for (const std::string& t : temporaries) ::unlink(t.c_str());
    error = "cannot write " + quoted_input(folder + "/" + name) + ": " + std::strerror(error_number);
    return false;
  };
  for (const WholeFile& file : files) {
    // A new file that is ours alone: O_EXCL refuses a name that exists, a link included, and O_NOFOLLOW makes
    // sure that no link is ever followed at the last step.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      std::string temporary = folder + "/" + temporary_name(file.name);
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) temporaries.push_back(temporary);
      else if (errno != EEXIST) return fail(file.name, errno);
    }
    if (fd < 0) return fail(file.name, EEXIST);
    bool written = write_all(fd, file.bytes);
    int write_errno = errno;
    if (::close(fd) != 0 && written) {
      written = false;
      write_errno = errno;
    }
    if (!written) return fail(file.name, write_errno);
  }
  // A folder at a name is the one thing that makes a rename fail here: it is found before any name changes.
  for (const WholeFile& file : files) {
    struct stat info {};
    if (::lstat((folder + "/" + file.name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return fail(file.name, EISDIR);
  }
  // rename() puts each new file at its name: a link standing there is replaced, not followed.
  for (size_t i = 0; i < files.size(); ++i) {
    if (::rename(temporaries[i].c_str(), (folder + "/" + files[i].name).c_str()) != 0) {
      int rename_errno = errno;
      temporaries.erase(temporaries.begin(), temporaries.begin() + static_cast<long>(i));
      return fail(files[i].name, rename_errno);
    }
  }
  return true;
}
