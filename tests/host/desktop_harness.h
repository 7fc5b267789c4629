// What the window tests need to drive the programs on a virtual X server: starting and stopping processes, the
// server itself, the xdotool and import commands, the window's pixels and the headless runner's pictures.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

inline const std::string window_program = std::string(TQ_BINARY_DIR) + "/src/host/window/torval-quine";
inline const std::string headless_program = std::string(TQ_BINARY_DIR) + "/src/host/torval-quine-headless";

// A whole file, or "" when it cannot be read.
std::string file_text(const std::filesystem::path& p);

// Whether an executable of that name is in one of the PATH directories.
bool on_path(const char* program);

// Starts a program with extra environment settings (NAME=value; "NAME=" alone removes NAME), standard output and
// error to files, and SIGINT and SIGTERM at their default actions. -1 when it could not be started.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
            const std::filesystem::path& out, const std::filesystem::path& err);

// Waits for a process to end; its exit status, or -1 when it was killed or did not end in time (then it is
// killed).
int finish(pid_t pid, double seconds);

// Runs the headless runner on a key script, its pictures into DIR/shots (which must exist), its output into
// DIR/headless.out and DIR/headless.err; its exit status as finish() gives it.
int run_headless(const std::string& script, const std::filesystem::path& dir);

// Everything a shell command wrote to its standard output.
std::string command_output(const std::string& command);

// A virtual X server, 1600 x 1200 pixels unless `size` ("WIDTHxHEIGHT") says otherwise.
struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;  // ":N"; "" when the server did not start
};
VirtualDisplay start_virtual_display(const std::string& size = "1600x1200");
void stop_virtual_display(VirtualDisplay& x);

// Starts the virtual display for the window tests; "" or why they cannot run here (Xvfb, xdotool or import
// missing, the programs not built, or the server not started).
std::string start_desktop(VirtualDisplay& x, const std::string& size = "1600x1200");

// A shell command run with DISPLAY set to the virtual display; its standard output.
std::string x_command(const std::string& display, const std::string& command);

// Waits up to 20 seconds for a visible window of the process and gives it the focus; its id, or "".
std::string wait_for_window(const std::string& display, pid_t pid);

// The window's pixels as a binary PPM from ImageMagick's import: width 0 when there was no picture, rgb empty
// when the picture was shorter than its size says.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
Screenshot screenshot(const std::string& display, const std::string& window);

// Asks the window to close, as a window manager's close button does (the delete-window protocol message,
// through libX11 loaded at run time). Skips the test when there were no X11 headers to build it with.
void close_window(const std::string& display, const std::string& window);

// The colour number of a palette entry, or -1 for a colour outside the palette.
int colour_number(uint8_t r, uint8_t g, uint8_t b);

// The colour numbers of a picture, row by row, read back through the palette (-1 for a colour outside it).
struct ColourPicture {
  int width = 0, height = 0;
  std::vector<int> colours;
};
ColourPicture read_png(const std::filesystem::path& file);

// Describes the first pixel, in reading order, where two pictures differ (or their sizes), or returns "" when
// they are equal.
std::string first_difference(const ColourPicture& expected, const ColourPicture& actual);

// Which of the shots taken as a killed run's keys went in (shots/sN.png, for the N-th batch sent) a replay of its
// save ended on: 0 for the shot of the last batch sent, 1 for the one before, where the kill came before the last
// batch was kept; -1 for neither, with both differences in `why`.
int replayed_shot_back(const std::filesystem::path& shots, size_t sent, const ColourPicture& replayed,
                       std::string& why);
