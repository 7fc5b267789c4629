#include "host/common/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// A reader that closed its end wants no more: end as SIGPIPE ends a filter, with no message, even when the
// signal was ignored and the write failed with EPIPE instead.
[[noreturn]] void end_on_closed_pipe() {
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);
}

bool write_fd(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n == 0 ? ENOSPC : errno;
      if (e == EPIPE) end_on_closed_pipe();
      error = std::strerror(e);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool write_standard_output(std::string_view bytes, std::string& error) {
  // Whatever stdio holds goes first, so that the output keeps its order.
  if (std::fflush(stdout) != 0) {
    if (errno == EPIPE) end_on_closed_pipe();
    error = std::strerror(errno);
    return false;
  }
  return write_fd(bytes, error);
}

bool close_standard_output(std::string& error) {
  bool failed = std::ferror(stdout) != 0;
  int e = failed ? EIO : 0;
  if (std::fflush(stdout) != 0) {
    failed = true;
    e = errno;
  }
  // An output that was never open closes with EBADF: when nothing was printed there, nothing was lost.
  if (std::fclose(stdout) != 0 && !failed && errno != EBADF) {
    failed = true;
    e = errno;
  }
  if (!failed) return true;
  if (e == EPIPE) end_on_closed_pipe();
  error = std::strerror(e);
  return false;
}

StandardOutputBuffer::StandardOutputBuffer() : line_buffered_(::isatty(STDOUT_FILENO) != 0) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

StandardOutputBuffer::~StandardOutputBuffer() { sync(); }

bool StandardOutputBuffer::write_buffer() {
  std::string_view pending(pbase(), static_cast<size_t>(pptr() - pbase()));
  setp(buffer_, buffer_ + sizeof buffer_);
  if (!error_.empty()) return false;
  return write_fd(pending, error_);
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!write_buffer()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize StandardOutputBuffer::xsputn(const char* text, std::streamsize count) {
  std::streamsize put = std::streambuf::xsputn(text, count);
  if (line_buffered_ && std::memchr(text, '\n', static_cast<size_t>(count)) != nullptr) sync();
  return put;
}

int StandardOutputBuffer::sync() { return write_buffer() ? 0 : -1; }
