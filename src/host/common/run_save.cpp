#include "host/common/run_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/quoting.h"

namespace {

// Makes the folders of `path` that do not exist, for the user alone; false with errno set.
bool make_folders_of(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string cannot(const char* what, const std::string& path, int error_number) {
  return std::string("cannot ") + what + " " + quoted_input(path) + ": " + std::strerror(error_number);
}

}  // namespace

std::string path_for_reader(const std::string& path) {
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr && home[0] == '/' ? home : "";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.size() <= 1 || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != '/')
    return quoted_input(path);
  // Appended to, not inserted before: GCC 12's optimiser takes an insert at the front for an overlapping copy.
  std::string shown(1, '~');
  shown += quoted_input(path.substr(folder.size()));
  return shown;
}

std::string default_save_path(std::string& error) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The state folder is used only when it is absolute, as the folders of the desktop's base directories are.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/torval-quine/run.keys";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/torval-quine/run.keys";
  error = "no folder to keep the run in: neither XDG_STATE_HOME nor HOME is an absolute path";
  return "";
}

bool check_saved_run(const std::string& path, std::string& error) {
  KeyScriptReader reader;
  reader.add_file(path);
  if (check_saved_run(reader, error)) return true;
  // Every message names the save; most name it already, with the line.
  if (error.find(quoted_input(path)) == std::string::npos) error = quoted_input(path) + ": " + error;
  return false;
}

std::unique_ptr<RunSaveFile> RunSaveFile::open(const std::string& path, bool fresh, std::string& error,
                                               long& holder) {
  holder = 0;
  if (!make_folders_of(path)) {
    error = cannot("make the folder of", path, errno);
    return nullptr;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = cannot("open", path, errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = quoted_input(path) + " is not a plain file";
    return nullptr;
  }
  // A lock on the whole file, which the system lets go when the program ends in any way; whoever holds it is
  // named.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &lock) != 0) {
    int error_number = errno;
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    if ((error_number == EACCES || error_number == EAGAIN) && ::fcntl(fd, F_GETLK, &held) == 0 &&
        held.l_type != F_UNLCK) {
      holder = held.l_pid;
      error = quoted_input(path) + " is being kept by another run of the magazine, process " +
              std::to_string(holder);
    } else {
      error = cannot("lock", path, error_number);
    }
    ::close(fd);
    return nullptr;
  }
  if (fresh && ::ftruncate(fd, 0) != 0) {
    error = cannot("empty", path, errno);
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<RunSaveFile> save(new RunSaveFile(fd, path, fresh ? 0 : static_cast<uint64_t>(info.st_size)));
  if (save->size_ > 0) {
    char last = 0;
    save->needs_line_end_ = ::pread(fd, &last, 1, static_cast<off_t>(save->size_ - 1)) == 1 && last != '\n';
  }
  return save;
}

RunSaveFile::~RunSaveFile() { ::close(fd_); }

bool RunSaveFile::append(const std::string& lines, std::string& error) {
  if (failed_) return false;
  std::string text = needs_line_end_ ? "\n" + lines : lines;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error_number = n < 0 ? errno : ENOSPC;
      // A part of a line would not read: the save goes back to its last whole line.
      bool taken_back = done == 0 || ::ftruncate(fd_, static_cast<off_t>(size_)) == 0;
      failed_ = true;
      error = cannot("write the run to", path_, error_number) + "; the rest of the run is not kept" +
              (taken_back ? "" : ", and the last line written is cut short");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  size_ += text.size();
  needs_line_end_ = false;
  return true;
}

ResumeOutcome open_kept_run(const char* program, std::string path, bool fresh, KeptRun& kept) {
  std::string error;
  auto not_kept = [&] {
    std::fprintf(stderr, "%s: %s; the magazine starts afresh, and this run is not kept\n", program, error.c_str());
    kept.notice = {RunNoticeKind::save_unusable, error + "; starting afresh, not kept",
                   path.empty() ? "" : path_for_reader(path)};
    return ResumeOutcome::go_on;
  };
  if (path.empty()) path = default_save_path(error);
  if (path.empty()) return not_kept();
  long holder = 0;
  kept.file = RunSaveFile::open(path, fresh, error, holder);
  if (!kept.file && holder != 0) {
    std::fprintf(stderr, "%s: %s; this one does not start\n", program, error.c_str());
    return ResumeOutcome::refused;
  }
  if (!kept.file) return not_kept();
  if (kept.file->empty()) {
    kept.notice = {RunNoticeKind::kept, "keeping the run in " + path_for_reader(path), path_for_reader(path)};
    return ResumeOutcome::go_on;
  }
  if (!check_saved_run(path, error)) {
    kept.file.reset();  // left as it is
    error = "the saved run is not used: " + error;
    return not_kept();
  }
  kept.replay = std::make_unique<KeyScriptReader>();
  kept.replay->add_file(path);
  kept.notice = {RunNoticeKind::resumed, "resumed from " + path_for_reader(path), path_for_reader(path)};
  return ResumeOutcome::go_on;
}

SavedRunHost::Keep keep_in(const char* program, RunSaveFile& file, RunNoticeSink notice) {
  return [program, &file, notice](const std::string& lines) {
    std::string error;
    if (file.append(lines, error) || error.empty()) return;
    if (notice)
      notice({RunNoticeKind::keeping_failed, "progress cannot be kept: " + error, path_for_reader(file.path())});
    else
      std::fprintf(stderr, "%s: %s\n", program, error.c_str());
  };
}
