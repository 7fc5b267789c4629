// Scripts read a line at a time, from a file, standard input or a text, so that a script of any length is
// read in a bounded space and a line without end (a device such as /dev/zero) stops at a limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest line a script may have, its end not counted.
constexpr size_t longest_script_line = 1 << 20;

class LineReader {
 public:
  // Reads the text itself.
  explicit LineReader(std::string_view text);
  // Reads the file at `path`, or standard input when `path` is "-". A file that cannot be opened leaves the
  // reader failed at once, error() saying why.
  static LineReader open(const std::string& path);
  // Reads the open file `fd` from its start, at a place of the reader's own (the file's offset is not moved), and
  // leaves it open: a file that its owner holds open, and locked, for the whole run. `name` names it in messages.
  static LineReader from_start_of(int fd, std::string name);
  ~LineReader();
  LineReader(LineReader&& other) noexcept;
  LineReader& operator=(LineReader&&) = delete;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, its "\n" taken off; false at the end of the input or on a failure (then error() is set).
  bool next(std::string& line);
  // The number of the line that next() gave last, from 1.
  int line_number() const { return line_number_; }
  // Why reading stopped early ("" at a plain end): "cannot read FILE: reason", or the line that is too long.
  const std::string& error() const { return error_; }

 private:
  LineReader(int fd, std::string name, bool owned);
  bool fill();

  int fd_ = -1;
  bool owned_ = false;
  long long offset_ = -1;  // where the next read starts, in a file read from its start; -1: where the file stands
  std::string name_;  // as messages name the input
  std::string_view text_;  // the text, when reading one
  std::string buffer_;
  size_t start_ = 0;  // where the unread part of buffer_ begins
  bool at_end_ = false;
  int line_number_ = 0;
  std::string error_;
};

// "cannot read PATH: reason", the path quoted for a message.
std::string cannot_read(const std::string& path, int error_number);
