// The display console's script reader under any bytes. Pictures go to a scratch folder of the fuzzer's own,
// emptied after every input; a script naming more than a few pictures is not tried, since writing them is
// slow and tells nothing new. Each input meets one of three folders, chosen by its length: a plain one; one
// with links planted at the names of its pictures, pointing at a file and a folder outside; and, where the
// fuzzer may mount one (as root), a disk of 8 kB on which most pictures do not fit. After each input the
// folder holds only plain files, the links' targets are untouched, and a run that gives status 0 has left
// every picture it named whole: a lost picture never passes for success.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/common/picture.h"
#include "host/console/draw_console.h"

namespace {

namespace fs = std::filesystem;

const char victim_text[] = "a file that a planted link points at\n";

struct Folders {
  fs::path root, plain, planted, tiny, victim, victim_folder;
  bool have_tiny = false;
};

const Folders& folders() {
  static const Folders f = [] {
    Folders made;
    std::string pattern = (fs::temp_directory_path() / "tq-draw-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    made.root = pattern;
    made.plain = made.root / "plain";
    made.planted = made.root / "planted";
    made.tiny = made.root / "tiny";
    made.victim = made.root / "victim";
    made.victim_folder = made.root / "victim-folder";
    for (const fs::path& p : {made.plain, made.planted, made.tiny, made.victim_folder}) fs::create_directories(p);
    std::ofstream(made.victim) << victim_text;
    // A small disk in a mount namespace of this thread's own, gone when the fuzzer ends.
    made.have_tiny = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                     ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                     ::mount("tq-fuzz", made.tiny.c_str(), "tmpfs", 0, "size=8k") == 0;
    return made;
  }();
  // Registered after the folders, so run before they are destroyed: the fuzzer leaves nothing behind.
  static const bool cleaned_at_exit = std::atexit([] {
    if (f.have_tiny) ::umount2(f.tiny.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(f.root, ignored);
  }) == 0;
  (void)cleaned_at_exit;
  return f;
}

size_t count_of(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The picture names of the script's shot lines.
std::set<std::string> shot_names(const std::string& script) {
  std::set<std::string> names;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, name;
    words >> first >> name;
    if (first == "shot" && valid_picture_name(name)) names.insert(name);
  }
  return names;
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  if (count_of(script, "shot") > 3) return -1;
  const Folders& f = folders();
  std::set<std::string> names = shot_names(script);
  int choice = static_cast<int>(size % 3);
  if (choice == 2 && !f.have_tiny) choice = 0;
  const fs::path& dir = choice == 0 ? f.plain : choice == 1 ? f.planted : f.tiny;
  if (choice == 1)
    for (const std::string& name : names) {
      fs::create_symlink(f.victim, dir / (name + ".png"));
      fs::create_symlink(f.victim_folder, dir / (name + ".json"));
    }

  std::ostringstream out, err;
  int status = run_draw_console(script, "script", dir.string(), out, err);
  if (status != 0 && status != 2 && status != 4) __builtin_trap();
  if (status == 4 && err.str().find("cannot write") == std::string::npos) __builtin_trap();
  // Status 0: every shot line ran and wrote its picture whole, over any link planted at its name.
  if (status == 0)
    for (const std::string& name : names) {
      fs::path png = dir / (name + ".png"), json = dir / (name + ".json");
      if (fs::is_symlink(png) || fs::is_symlink(json)) __builtin_trap();
      if (!ends_with(slurp(png), std::string("IEND\xae\x42\x60\x82", 8)) || !ends_with(slurp(json), "}\n"))
        __builtin_trap();
    }
  if (slurp(f.victim) != victim_text || !fs::is_empty(f.victim_folder)) __builtin_trap();
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    // Only pictures are left: plain files, or links planted for shot lines that never ran.
    if (!entry.is_regular_file() && !(choice == 1 && entry.is_symlink() && status == 2)) __builtin_trap();
    fs::remove(entry.path());
  }
  return 0;
}
