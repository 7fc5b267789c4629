#include "host/common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include "host/common/quoting.h"

namespace {

// A temporary name beside NAME, hidden and unlikely to be taken: ".NAME.XXXXXXXX".
std::string temporary_name(const std::string& name) {
  static std::minstd_rand generator(static_cast<unsigned>(::getpid()) ^
                                    static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(generator()));
  return "." + name + suffix;
}

const int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : ending_signals) sigaddset(&set, signal_number);
  return set;
}

// The ending signals held back while the list of temporary files changes, so that a handler never sees it half
// changed; one that comes meanwhile is delivered when the block ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set = ending_signal_set();
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() {
    int saved = errno;  // the reason of what failed while they were held
    sigprocmask(SIG_SETMASK, &before_, nullptr);
    errno = saved;
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The temporary files of one write, in the order they were made; those from `renamed` on are still at their
// temporary names. Whatever ends the write (a failure, an exception, an ending signal), they are removed.
class Temporaries {
 public:
  explicit Temporaries(size_t count) {
    paths_.reserve(count);  // a path taken in never moves the others, nor allocates while signals are held
    SignalsHeld held;
    live = this;
  }
  ~Temporaries() {
    SignalsHeld held;
    remove_all();
    live = nullptr;
  }
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // Makes the file at `path`, new and ours alone, and takes it in; its descriptor, or -1 with errno set.
  int create(std::string path) {
    SignalsHeld held;
    // O_EXCL refuses a name that exists, a link included, and O_NOFOLLOW makes sure that no link is ever followed
    // at the last step.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) paths_.push_back(std::move(path));
    return fd;
  }
  // Renames the next temporary file to `name`; false with errno set.
  bool rename_next(const std::string& name) {
    SignalsHeld held;
    if (::rename(paths_[renamed_].c_str(), name.c_str()) != 0) return false;
    ++renamed_;
    return true;
  }
  // Removes the files not renamed; async-signal-safe (nothing is allocated, only unlink is called).
  void remove_all() const {
    for (size_t i = renamed_; i < paths_.size(); ++i) ::unlink(paths_[i].c_str());
  }

  static inline const Temporaries* volatile live = nullptr;  // the write under way, for the signal handler

 private:
  std::vector<std::string> paths_;
  size_t renamed_ = 0;
};

extern "C" void on_ending_signal(int signal_number) {
  if (const Temporaries* write = Temporaries::live) write->remove_all();
  // The handler was reset as it was called: the signal now ends the program as it would have (held until this
  // handler returns).
  ::raise(signal_number);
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

void remove_temporaries_on_ending_signals() {
  for (int signal_number : ending_signals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_mask = ending_signal_set();
    action.sa_flags = SA_RESETHAND;
    sigaction(signal_number, &action, nullptr);
  }
}

bool write_whole_files(const std::string& dir, const std::vector<WholeFile>& files, std::string& error) {
  std::string folder = dir.empty() ? std::string(".") : dir;
  Temporaries temporaries(files.size());
  auto fail = [&](const std::string& name, int error_number) {
    error = "cannot write " + quoted_input(folder + "/" + name) + ": " + std::strerror(error_number);
    return false;  // the temporary files go with `temporaries`
  };
  for (const WholeFile& file : files) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      fd = temporaries.create(folder + "/" + temporary_name(file.name));
      if (fd < 0 && errno != EEXIST) return fail(file.name, errno);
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
  for (const WholeFile& file : files)
    if (!temporaries.rename_next(folder + "/" + file.name)) return fail(file.name, errno);
  return true;
}
