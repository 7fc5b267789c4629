// The display console's script reader under any bytes. Pictures go to a scratch directory of the fuzzer's own,
// emptied after every input; a script naming more than a few pictures is not tried, since writing them is
// slow and tells nothing new. After each input the scratch directory holds only plain files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "host/draw_console.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch_directory() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "tq-draw-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

size_t count_of(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  if (count_of(script, "shot") > 3) return -1;
  const fs::path& dir = scratch_directory();
  std::ostringstream out, err;
  int status = run_draw_console(script, dir.string(), out, err);
  if (status != 0 && status != 2) __builtin_trap();
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) __builtin_trap();
    fs::remove(entry.path());
  }
  return 0;
}
