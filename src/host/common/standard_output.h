// Standard output checked: what a program prints there is its result, and losing it must not pass for success.
// A write that fails is named; a reader that has gone away (a closed pipe) ends the program quietly, as it ends
// any filter.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

// The exit status of a run that lost some of its output: a picture or what it printed.
constexpr int output_lost_status = 4;

// Writes `bytes` to standard output whole. False, with the reason in `error`, when it cannot be written; a closed
// pipe ends the process at once with SIGPIPE and no message.
bool write_standard_output(std::string_view bytes, std::string& error);

// Flushes and closes standard output after the program's last output. False, with the reason, when what was
// printed did not all arrive.
bool close_standard_output(std::string& error);

// A stream buffer that writes to standard output and remembers the first failure (a closed pipe ends the
// process, as above); once failed it takes nothing more, so the stream writing through it fails too. On a
// terminal each text that ends a line is shown at once; elsewhere the output goes in large writes.
class StandardOutputBuffer : public std::streambuf {
 public:
  StandardOutputBuffer();
  ~StandardOutputBuffer() override;
  // The reason of the first failure, or "".
  const std::string& error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool write_buffer();
  bool line_buffered_;
  char buffer_[64 * 1024];
  std::string error_;
};
