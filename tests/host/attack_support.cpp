#include "attack_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "support/png_file.h"

namespace attack {

std::string program(const std::string& name) { return std::string(TQ_BINARY_DIR) + "/src/host/" + name; }

std::string test_name(const std::string& description) {
  std::string name;
  bool word_start = true;
  for (char c : description) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      word_start = word_start || (c != ',' && c != '\'');  // "4,096" and "page's" are one word each
      continue;
    }
    name += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    word_start = false;
  }
  return name;
}

bool under_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

Outcome launch(const Launch& how, const fs::path& work) {
  fs::path out_path = work / "stdout.txt", err_path = work / "stderr.txt";
  int pipe_ends[2] = {-1, -1};
  if (how.output == Output::closed_pipe) {
    if (::pipe(pipe_ends) != 0) return {};
    ::close(pipe_ends[0]);  // the reader is gone before the program starts
  }
  std::vector<char*> argv;
  for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int in = ::open(how.input_file.c_str(), O_RDONLY);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(err, 2);
    switch (how.output) {
      case Output::file: ::dup2(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1); break;
      case Output::full_device: ::dup2(::open("/dev/full", O_WRONLY), 1); break;
      case Output::closed: ::close(1); break;
      case Output::closed_pipe: ::dup2(pipe_ends[1], 1); break;
    }
    if (how.memory_limit != 0) {
      rlimit limit{how.memory_limit, how.memory_limit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (how.file_size_limit != 0) {
      rlimit limit{how.file_size_limit, how.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    rlimit no_core{0, 0};  // a signal that dumps core leaves nothing behind
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGPIPE, how.ignore_sigpipe ? SIG_IGN : SIG_DFL);  // an ignored signal stays ignored across exec
    ::execv(argv[0], argv.data());
    ::_exit(126);
  }
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
  if (how.while_running) how.while_running(child);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  Outcome outcome;
  if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) outcome.signal = WTERMSIG(raw);
  outcome.out = slurp(out_path);
  outcome.err = slurp(err_path);
  return outcome;
}

bool signal_while_writing(pid_t program, const fs::path& folder, int signal_number) {
  std::minstd_rand random(static_cast<unsigned>(program));
  for (;;) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    if (::kill(program, SIGSTOP) != 0) return false;
    siginfo_t info{};
    // Stopped, or ended first (then left for launch() to collect).
    if (::waitid(P_PID, program, &info, WSTOPPED | WEXITED | WNOWAIT) != 0 || info.si_code != CLD_STOPPED) return false;
    ::waitid(P_PID, program, &info, WSTOPPED);
    bool writing = false;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
      if (entry.path().filename().string().front() == '.') writing = true;
    // A signal sent to a stopped process is delivered as it goes on, before it runs any further.
    if (writing) ::kill(program, signal_number);
    ::kill(program, SIGCONT);
    if (writing) return true;
  }
}

bool mount_small_disk(const fs::path& dir, const std::string& options, std::string& why) {
  if (::geteuid() != 0) {
    why = "needs root to mount a small disk";
    return false;
  }
  // Once per process: a mount namespace of its own, so that what the tests mount disappears with them.
  static bool own_namespace = [] {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  if (!own_namespace) {
    why = std::string("cannot make a mount namespace: ") + std::strerror(errno);
    return false;
  }
  if (::mount("tq-attack", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void unmount(const fs::path& dir) { ::umount2(dir.c_str(), MNT_DETACH); }

std::vector<std::string> not_whole_pictures(const fs::path& dir) {
  std::vector<std::string> wrong;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.is_symlink() || !entry.is_regular_file()) {
      wrong.push_back(name + " (not a plain file)");
    } else if (entry.path().extension() == ".png") {
      if (!read_png_file(entry.path()).whole) wrong.push_back(name + " (a PNG that does not read to its end)");
    } else if (entry.path().extension() == ".json") {
      std::string text = slurp(entry.path());
      if (text.size() < 3 || text.front() != '{' || text.compare(text.size() - 2, 2, "}\n") != 0)
        wrong.push_back(name + " (a JSON text cut off)");
    } else {
      wrong.push_back(name + " (left over)");
    }
  }
  std::sort(wrong.begin(), wrong.end());
  return wrong;
}

std::vector<std::string> picture_names(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".png" || entry.path().extension() == ".json")
      names.insert(entry.path().stem().string());
  return {names.begin(), names.end()};
}

const std::string victim_text = "the file a planted link points at\n";

void make_victims(const fs::path& work) {
  fs::create_directories(work / "victim-folder");
  std::ofstream(work / "victim") << victim_text;
}

bool prepare_folder(const fs::path& work, Folder folder, const std::string& small_disk_options,
                    const std::vector<std::string>& planted, std::string& why) {
  fs::path shots = work / "shots";
  switch (folder) {
    case Folder::missing: return true;
    case Folder::a_file: std::ofstream(shots) << "not a folder\n"; return true;
    case Folder::small_disk: fs::create_directories(shots); return mount_small_disk(shots, small_disk_options, why);
    case Folder::read_only: fs::create_directories(shots); return mount_small_disk(shots, "ro,size=1m", why);
    case Folder::planted:
      fs::create_directories(shots);
      fs::create_symlink("../victim", shots / (planted.at(0) + ".png"));
      fs::create_symlink("../victim", shots / (planted.at(1) + ".json"));
      fs::create_symlink("../victim-folder", shots / (planted.at(2) + ".png"));
      return true;
    case Folder::plain: fs::create_directories(shots); return true;
  }
  return false;
}

void expect_ending(const Outcome& r, int status, const std::vector<std::string>& messages) {
  if (status < 0) {
    EXPECT_EQ(r.signal, SIGPIPE) << r.err;
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.status, status) << r.err;
  }
  for (const std::string& m : messages) EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
  EXPECT_LT(r.err.size(), 2000u);
}

void expect_what_is_left(const fs::path& work, Folder folder, const std::string& err,
                         const std::vector<std::string>& pictures, const std::vector<std::string>& all_pictures,
                         bool some_lost) {
  // Nothing partial is left, and a link's target is never written.
  EXPECT_EQ(slurp(work / "victim"), victim_text);
  EXPECT_TRUE(fs::is_empty(work / "victim-folder"));
  if (!fs::is_directory(work / "shots")) return;
  EXPECT_EQ(not_whole_pictures(work / "shots"), std::vector<std::string>{});
  if (folder == Folder::small_disk) {
    // Some pictures fit, the others are each named as lost.
    std::vector<std::string> left = picture_names(work / "shots");
    EXPECT_FALSE(left.empty());
    size_t lost = 0;
    for (size_t at = err.find("cannot write"); at != std::string::npos; at = err.find("cannot write", at + 1)) ++lost;
    if (some_lost) {
      EXPECT_GT(lost, 0u);
    }
    EXPECT_EQ(left.size() + lost, all_pictures.size()) << err;
  } else {
    EXPECT_EQ(picture_names(work / "shots"), pictures);
  }
}

}  // namespace attack
