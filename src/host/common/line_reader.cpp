/*
 * Gives a script line by line, from a text held in memory or from a file descriptor. A descriptor
 * of -1 marks a text, which next() cuts up in place; for a file, next() searches a buffer that
 * fill() tops up. Both ways count lines and refuse one over the limit, and once error_ is set the
 * reader gives no more lines. The reader closes its descriptor only when it opened it itself.
 */
#include "host/common/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/quoting.h"

namespace {

constexpr size_t read_size = 64 * 1024;

}  // namespace

std::string cannot_read(const std::string& path, int error_number) {
  return "cannot read " + quoted_path(path) + ": " + std::strerror(error_number);
}

// Keeps a view, not a copy: the characters must outlive the reader.
LineReader::LineReader(std::string_view text) : text_(text) {}

LineReader::LineReader(int fd, std::string name, bool owned) : fd_(fd), owned_(owned), name_(std::move(name)) {}

LineReader LineReader::open(const std::string& path) {
#ifdef __EMSCRIPTEN__
  // The page has no files (its scripts are texts): nothing of the system's file calls is linked into it.
  LineReader reader(-1, path, false);
  reader.error_ = "cannot read " + quoted_path(path) + ": the page has no files";
  reader.at_end_ = true;
  return reader;
#else
  if (path == "-") return LineReader(STDIN_FILENO, "standard input", false);
  // O_CLOEXEC keeps the descriptor from passing to a program that this process starts.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  LineReader reader(fd, path, fd >= 0);
  if (fd < 0) {
    reader.error_ = cannot_read(path, errno);
    reader.at_end_ = true;
  }
  return reader;
#endif
}

LineReader LineReader::from_start_of(int fd, std::string name) {
  LineReader reader(fd, std::move(name), false);
  reader.offset_ = 0;
  return reader;
}

LineReader::LineReader(LineReader&& other) noexcept
    : fd_(other.fd_), owned_(other.owned_), offset_(other.offset_), name_(std::move(other.name_)), text_(other.text_),
      buffer_(std::move(other.buffer_)), start_(other.start_), at_end_(other.at_end_),
      line_number_(other.line_number_), error_(std::move(other.error_)) {
  // Both readers now hold the same descriptor, and only the new one may close it.
  other.owned_ = false;
}

LineReader::~LineReader() {
#ifndef __EMSCRIPTEN__
  if (owned_) ::close(fd_);
#endif
}

// Reads more of the file into the buffer, keeping its unread part; false at its end or on a failure.
bool LineReader::fill() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  if (at_end_) return false;
  // Dropping the lines already given keeps the buffer to one unfinished line and one read. Places
  // in it shift, so next() counts `scanned` from start_.
  buffer_.erase(0, start_);
  start_ = 0;
  size_t old_size = buffer_.size();
  buffer_.resize(old_size + read_size);
  ssize_t n;
  // A signal that interrupts the read is no failure: the read is tried again.
  do n = offset_ < 0 ? ::read(fd_, &buffer_[old_size], read_size)
                     : ::pread(fd_, &buffer_[old_size], read_size, static_cast<off_t>(offset_));
  while (n < 0 && errno == EINTR);
  if (n > 0 && offset_ >= 0) offset_ += n;
  buffer_.resize(old_size + (n > 0 ? static_cast<size_t>(n) : 0));
  if (n < 0) {
    error_ = fd_ == STDIN_FILENO && !owned_ ? std::string("cannot read standard input: ") + std::strerror(errno)
                                            : cannot_read(name_, errno);
    at_end_ = true;
    return false;
  }
  // Remembered so that a terminal is not read again once the end of input was typed there.
  if (n == 0) at_end_ = true;
  return n > 0;
#endif
}

bool LineReader::next(std::string& line) {
  // Without this, a call after a line that is too long would count that line again in a text, or
  // go on from its middle in a file.
  if (!error_.empty()) return false;
  if (fd_ < 0) {  // a text
    // A text that ends with "\n" gives no empty line after it: "a\n" gives "a" and then the end.
    if (start_ >= text_.size()) return false;
    size_t end = text_.find('\n', start_);
    if (end == std::string_view::npos) end = text_.size();
    ++line_number_;
    if (end - start_ > longest_script_line) {
      error_ = "line " + std::to_string(line_number_) + " is longer than " + std::to_string(longest_script_line) +
               " bytes";
      return false;
    }
    line.assign(text_.substr(start_, end - start_));
    // One past the size when the last line has no "\n", which is why the test above uses >=.
    start_ = end + 1;
    return true;
  }
  // `scanned` is the part known to hold no "\n", so a line that takes many reads is not searched
  // from its beginning each time.
  for (size_t scanned = 0;;) {
    size_t end = buffer_.find('\n', start_ + scanned);
    // A read can bring the end of a line that is already over the limit; such a line falls through
    // to the error below.
    if (end != std::string::npos && end - start_ <= longest_script_line) {
      line.assign(buffer_, start_, end - start_);
      start_ = end + 1;
      ++line_number_;
      return true;
    }
    // Tested before more is read, so a line without end stops at most one read past the limit.
    if (buffer_.size() - start_ > longest_script_line) {
      ++line_number_;
      error_ = quoted_path(name_) + ": line " + std::to_string(line_number_) + " is longer than " +
               std::to_string(longest_script_line) + " bytes";
      buffer_.clear();
      start_ = 0;
      return false;
    }
    scanned = buffer_.size() - start_;
    if (!fill()) {
      // After a failed read the unfinished line is held back, not given as if it were whole.
      if (!error_.empty() || start_ >= buffer_.size()) return false;
      line.assign(buffer_, start_, std::string::npos);  // the last line, without its end
      start_ = buffer_.size();
      ++line_number_;
      return true;
    }
  }
}
