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

std::string cannot(const char* what, const std::string& path, int error_number) {
  return std::string("cannot ") + what + " " + quoted_path(path) + ": " + std::strerror(error_number);
}

std::string link_refused(const std::string& path) {
  return quoted_path(path) + " is a symbolic link, which a run is never kept through (name the file itself)";
}

// The folder that holds the entry `path` names: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the entry at `path` may not become a save, or "" when open may try it: a name of a folder, a symbolic link
// (never followed, nor made through), a folder that does not exist (only the default save's folder is made).
std::string entry_refused(const std::string& path) {
  if (path.empty() || path.back() == '/')
    return quoted_path(path) + " names a folder: a run is kept in a file, which FILE names";
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return S_ISLNK(info.st_mode) ? link_refused(path) : "";
  if (errno != ENOENT) return "";  // open says why
  std::string folder = folder_of(path);
  if (::stat(folder.c_str(), &info) != 0 && errno == ENOENT)
    return "cannot keep the run in " + quoted_path(path) + ": its folder " + quoted_path(folder) +
           " does not exist (only the default save's folder is made)";
  return "";
}

// The save's lock: an open file description's lock on the file, which no other descriptor's close lets go, up to
// `lock_span`; and a record lock on the byte at `lock_span`, which only says which process holds the save (an open
// file description's lock names none).
constexpr off_t lock_span = off_t{1} << 62;

// Locks the open save for as long as it is open: 0, or errno when it cannot, with the process that holds it in
// `holder` (-1 when the lock does not say) when another does.
int lock_save(int fd, long& holder) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_len = lock_span;
  struct flock mark {};
  mark.l_type = F_WRLCK;
  mark.l_whence = SEEK_SET;
  mark.l_start = lock_span;
  mark.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
    (void)::fcntl(fd, F_SETLK, &mark);  // the name only: the lock above keeps others out
    return 0;
  }
  int error_number = errno;
  if (error_number == EACCES || error_number == EAGAIN)
    holder = ::fcntl(fd, F_GETLK, &mark) == 0 && mark.l_type != F_UNLCK && mark.l_pid > 0 ? mark.l_pid : -1;
  return error_number;
}

// Whether the save of `size` bytes at `fd` is empty or begins with kept_run_header as a line of its own.
bool names_itself(int fd, uint64_t size) {
  if (size == 0) return true;
  const std::string header = kept_run_header;
  std::string first(header.size() + 1, '\0');
  ssize_t n;
  do n = ::pread(fd, first.data(), first.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  first.resize(static_cast<size_t>(n));
  return first == header + "\n" || (first == header && size == header.size());
}

// Makes the default save's folders that do not exist, for the user alone; false with a message in `error`.
bool make_default_save_folders(std::string& error) {
  for (const std::string& folder : default_save_folders(error))
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = cannot("make the folder", folder, errno);
      return false;
    }
  return error.empty();
}

}  // namespace

std::string path_for_reader(const std::string& path) {
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr && home[0] == '/' ? home : "";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.size() <= 1 || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != '/')
    return quoted_path(path);
  // Appended to, not inserted before: GCC 12's optimiser takes an insert at the front for an overlapping copy.
  std::string shown(1, '~');
  shown += quoted_path(path.substr(folder.size()));
  return shown;
}

std::vector<std::string> default_save_folders(std::string& error) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The state folder is used only when it is absolute, as the folders of the desktop's base directories are.
  if (state != nullptr && state[0] == '/') return {state, std::string(state) + "/torval-quine"};
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    std::string local = std::string(home) + "/.local";
    return {local, local + "/state", local + "/state/torval-quine"};
  }
  error = "no folder to keep the run in: neither XDG_STATE_HOME nor HOME is an absolute path";
  return {};
}

std::string default_save_path(std::string& error) {
  std::vector<std::string> folders = default_save_folders(error);
  return folders.empty() ? "" : folders.back() + "/run.keys";
}

std::unique_ptr<RunSaveFile> RunSaveFile::open(const std::string& path, std::string& error, long& holder) {
  holder = 0;
  error = entry_refused(path);
  if (!error.empty()) return nullptr;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error = errno == ELOOP ? link_refused(path) : cannot("open", path, errno);
    return nullptr;
  }
  std::unique_ptr<RunSaveFile> save(new RunSaveFile(fd, path, 0));  // closed with it on every way out
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = quoted_path(path) + " is not a plain file";
    return nullptr;
  }
  if (int lock_error = lock_save(fd, holder); lock_error != 0) {
    error = holder == 0 ? cannot("lock", path, lock_error)
                        : quoted_path(path) + " is being kept by another run of the magazine" +
                              (holder > 0 ? ", process " + std::to_string(holder) : "");
    return nullptr;
  }
  if (::fstat(fd, &info) != 0) {  // the size as it stands now that no other run of the magazine writes
    error = cannot("read", path, errno);
    return nullptr;
  }
  save->size_ = static_cast<uint64_t>(info.st_size);
  if (!names_itself(fd, save->size_)) {
    error = quoted_path(path) + " is not a run kept by the magazine (its first line is not " + kept_run_header +
            ") and is left as it is";
    return nullptr;
  }
  if (save->size_ > 0) {
    char last = 0;
    save->needs_line_end_ = ::pread(fd, &last, 1, static_cast<off_t>(save->size_ - 1)) == 1 && last != '\n';
  }
  return save;
}

RunSaveFile::~RunSaveFile() { ::close(fd_); }

bool RunSaveFile::holds_keys() const { return size_ > std::strlen(kept_run_header) + 1; }

bool RunSaveFile::start(bool fresh, std::string& error) {
  if (fresh && size_ > 0) {
    if (::ftruncate(fd_, 0) != 0) {
      failed_ = true;
      error = cannot("empty", path_, errno) + "; this run is not kept";
      return false;
    }
    size_ = 0;
    needs_line_end_ = false;
  }
  return size_ > 0 || append(std::string(kept_run_header) + "\n", error);
}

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
  if (path.empty()) {
    path = default_save_path(error);
    if (path.empty() || !make_default_save_folders(error)) return not_kept();
  }
  long holder = 0;
  kept.file = RunSaveFile::open(path, error, holder);
  if (!kept.file && holder != 0) {
    std::fprintf(stderr, "%s: %s; this one does not start\n", program, error.c_str());
    return ResumeOutcome::refused;
  }
  if (!kept.file) return not_kept();
  kept.fresh = fresh;
  if (fresh || !kept.file->holds_keys()) {
    kept.notice = {RunNoticeKind::kept, "keeping the run in " + path_for_reader(path), path_for_reader(path)};
    return ResumeOutcome::go_on;
  }
  // Read through the save's own descriptor: opening the file again and closing it could let go of a lock.
  KeyScriptReader checking;
  checking.add_open_file(kept.file->descriptor(), path);
  if (!check_saved_run(checking, error)) {
    kept.file.reset();  // left as it is
    // Every message names the save; most name it already, with the line.
    if (error.find(quoted_path(path)) == std::string::npos) error = quoted_path(path) + ": " + error;
    error = "the saved run is not used: " + error;
    return not_kept();
  }
  kept.replay = std::make_unique<KeyScriptReader>();
  kept.replay->add_open_file(kept.file->descriptor(), path);
  kept.notice = {RunNoticeKind::resumed, "resumed from " + path_for_reader(path), path_for_reader(path)};
  return ResumeOutcome::go_on;
}

void start_keeping(KeptRun& kept, const RunNoticeSink& notice) {
  std::string error;
  if (kept.file && !kept.file->start(kept.fresh, error) && notice)
    notice({RunNoticeKind::keeping_failed, "progress cannot be kept: " + error, path_for_reader(kept.file->path())});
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
