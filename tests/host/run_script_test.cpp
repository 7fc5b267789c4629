// scripts/run.sh as a new reader meets it, with the programs of this build (TQ_PROGRAMS): in a terminal with no
// display it starts the magazine in that terminal; with neither a display nor a terminal it walks through the
// magazine in the headless runner and says so in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/command_runner.h"
#include "host/desktop_harness.h"

namespace fs = std::filesystem;

namespace {

const std::string run_script = std::string(TQ_SOURCE_DIR) + "/scripts/run.sh";

// The script's command line with no display and the programs already built here.
std::string run_script_command() {
  return "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= TQ_PROGRAMS=" + quoted(TQ_BINARY_DIR) + " " +
         quoted(run_script);
}

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tq-run-script-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (tmux_started) tmux("kill-server 2>/dev/null");
    fs::remove_all(dir);
  }
  // A tmux command on a server of this test's own.
  std::string tmux(const std::string& arguments) {
    return command_output("LC_ALL=C.UTF-8 tmux -u -S " + quoted((dir / "tmux.sock").string()) + " -f " +
                          quoted((dir / "tmux.conf").string()) + " " + arguments);
  }
  // Waits up to 20 seconds for the pane to show `text`; what it shows then.
  std::string wait_for_pane(const std::string& text) {
    std::string pane;
    for (int i = 0; i < 500; ++i) {
      pane = tmux("capture-pane -p -t tq");
      if (pane.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return pane;
  }
  fs::path dir;
  bool tmux_started = false;
};

}  // namespace

TEST_F(RunScript, InATerminalWithNoDisplayStartsTheMagazineInThatTerminal) {
  if (!on_path("tmux")) GTEST_SKIP() << "tmux is not installed";
  if (!fs::exists(std::string(TQ_BINARY_DIR) + "/src/host/window/torval-quine"))
    GTEST_SKIP() << "the window program (which holds the terminal host) is not built";
  std::ofstream(dir / "tmux.conf") << "set -g status off\nset -g default-terminal tmux-256color\n";
  // The pane keeps what the script left when it ends.
  std::ofstream(dir / "pane.sh") << run_script_command() << " 2>" << quoted((dir / "err.txt").string())
                                 << "\necho \"status $?\"\nexec sleep 600\n";
  tmux_started = true;
  tmux("new-session -d -s tq -x 80 -y 30 " + quoted("sh " + quoted((dir / "pane.sh").string())));
  // The title page, drawn in the terminal: it waits for a key, as only an interactive host does.
  std::string title = wait_for_pane("Press Any Key To Read");
  EXPECT_NE(title.find("Press Any Key To Read"), std::string::npos) << title;
  EXPECT_NE(title.find("P R O U D L Y"), std::string::npos) << title;
  // A key for the masthead, Esc to leave: the exit page stays in the terminal, and the script ends with 0.
  tmux("send-keys -t tq x");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux("send-keys -t tq Escape");
  std::string end = wait_for_pane("status ");
  EXPECT_NE(end.find("VELMORINE Crossword"), std::string::npos) << end;
  EXPECT_NE(end.find("status 0"), std::string::npos) << end;
  EXPECT_EQ(file_text(dir / "err.txt").find("headless"), std::string::npos) << file_text(dir / "err.txt");
}

TEST_F(RunScript, InATerminalWithItsOutputThroughAPipeStartsTheMagazineInThatTerminal) {
  if (!on_path("tmux")) GTEST_SKIP() << "tmux is not installed";
  if (!fs::exists(std::string(TQ_BINARY_DIR) + "/src/host/window/torval-quine"))
    GTEST_SKIP() << "the window program (which holds the terminal host) is not built";
  std::ofstream(dir / "tmux.conf") << "set -g status off\nset -g default-terminal tmux-256color\n";
  struct Case {
    const char* name;
    std::string redirection;  // after the script's command line
  };
  const Case cases[] = {
      {"standard output a pipe (run.sh | tee log)", " | tee " + quoted((dir / "out.txt").string()) + " >/dev/null"},
      {"standard output and error a file: the process's own terminal", " >" + quoted((dir / "out.txt").string()) +
                                                                          " 2>&1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmux("kill-server 2>/dev/null");
    std::ofstream(dir / "pane.sh") << run_script_command() << c.redirection << "\necho \"ended\"\nexec sleep 600\n";
    tmux_started = true;
    tmux("new-session -d -s tq -x 80 -y 30 " + quoted("sh " + quoted((dir / "pane.sh").string())));
    std::string title = wait_for_pane("Press Any Key To Read");
    EXPECT_NE(title.find("Press Any Key To Read"), std::string::npos) << title;
    tmux("send-keys -t tq x");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux("send-keys -t tq Escape");
    // The exit page stays in the terminal; the log holds no headless walk.
    std::string end = wait_for_pane("ended");
    EXPECT_NE(end.find("VELMORINE Crossword"), std::string::npos) << end;
    EXPECT_EQ(file_text(dir / "out.txt").find("headless"), std::string::npos) << file_text(dir / "out.txt");
  }
}

TEST_F(RunScript, WithNeitherADisplayNorATerminalWalksHeadlessAndSaysSo) {
  CommandResult r = run_command(run_script_command() + " </dev/null", dir / "out.txt", dir / "err.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("VELMORINE Crossword"), std::string::npos) << r.out;  // the exit page
  // One line says why the walk is headless and how to read the magazine instead.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  for (const char* said : {"run.sh: no display for a window and no terminal here", "headless", "in a terminal",
                           "scripts/web.sh serve"})
    EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
}
