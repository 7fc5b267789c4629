// The headless runner's key scripts under any bytes: read, then the whole magazine run in-process under the
// keys of the first few hundred steps, with no pictures. A script that reads must run to the exit page or run
// out of keys: no key stops the program with an error, and the key queue keeps to its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_host.h"
#include "display/display_state.h"
#include "host/common/key_script.h"
#include "host/headless/headless_host.h"
#include "shell/magazine.h"

namespace {

constexpr size_t most_steps = 400;

// The headless host, watching the key queue's bound each time the program asks.
class BoundedHost : public DisplayHost {
 public:
  explicit BoundedHost(std::vector<ScriptStep> steps) : host_(std::move(steps), "") {}
  KeyWaitResult await_keys(HostWait& wait) override {
    const DisplayState& d = wait.display();
    if (d.key_queue.size() > static_cast<size_t>(key_queue_capacity)) __builtin_trap();
    KeyWaitResult result = host_.await_keys(wait);
    if (d.key_queue.size() > static_cast<size_t>(key_queue_capacity)) __builtin_trap();
    return result;
  }

 private:
  HeadlessHost host_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptStep> steps;
  std::string error;
  if (!parse_key_script(script, steps, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (steps.size() > most_steps) steps.resize(most_steps);
  BoundedHost host(std::move(steps));
  int locks = static_cast<int>(size % 4);
  MagazineRun run = run_magazine(host, {(locks & 1) != 0, (locks & 2) != 0});
  if (run.ending == RunEnding::fatal_error) __builtin_trap();
  if (run.ending == RunEnding::exit_page && run.display->mode != text_mode) __builtin_trap();
  return 0;
}
