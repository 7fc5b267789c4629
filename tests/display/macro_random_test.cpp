// Random macros: whatever bytes a macro holds, the interpreter ends, changes
// no pixel outside the viewport, keeps the pen within 16-bit coordinates and
// reports only its own errors. Each macro is handed over in a buffer of its
// exact size, so that a read past its end shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "support/test_support.h"

namespace {

constexpr int left = 200, top = 150, right = 260, bottom = 200;

struct RandomRun {
  DisplayState d = graphics_display();
  std::vector<uint8_t> outside;  // the screen as it stands outside the viewport, which no macro may change
  int16_t variable = 6;
  int handle = 0;
  std::mt19937 random;
  int errors_seen[8] = {};  // macros by their error code, to show that the inputs reach both outcomes

  explicit RandomRun(unsigned seed) : random(seed) {
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x) d.pixels[y * screen_width + x] = static_cast<uint8_t>((x / 3 + y) % 16);
    outside = d.pixels;
    set_viewport(d, left, top, right, bottom);
    handle = register_integer_variable(d, &variable);
  }

  int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

  std::string any_bytes() {
    std::string text(below(40), '\0');
    for (char& c : text) c = static_cast<char>(below(256));
    return text;
  }

  std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + below(10)));
    return s;
  }

  // Pieces of the command alphabet, run together.
  std::string command_like() {
    static const char* const words[] = {"u", "d", "l", "r", "e", "f", "g", "h", "U", "R", "b", "n", "c", "s",
                                        "m", "p", "a", "ta", "TA", "t", "x", "z", "B", "N", "M", "P"};
    std::string text;
    const int pieces = below(14);
    for (int i = 0; i < pieces; ++i) {
      switch (below(12)) {
        case 0: case 1: case 2: case 3: text += words[below(sizeof words / sizeof *words)]; break;
        case 4: text += digits(1 + below(3)); break;
        case 5: text += digits(4 + below(3)); break;  // four to six digits
        case 6: text += below(2) ? "-" : "+"; break;
        case 7: text += below(2) ? "," : ";"; break;
        case 8: text += below(2) ? " " : "\t"; break;
        case 9: text += "=" + variable_reference(below(4) ? handle : below(70000)); break;
        case 10: {
          std::string reference = variable_reference(handle);
          reference[0] = static_cast<char>(below(12));
          text += "=" + reference.substr(0, below(4));  // possibly truncated, possibly of another type
          break;
        }
        default: text += "s" + std::to_string(below(300)) + "ta" + std::to_string(below(800) - 400); break;
      }
    }
    return text;
  }

  // Runs one macro and checks what it may and may not have done.
  void run(const std::string& text) {
    SCOPED_TRACE("macro bytes: " + [&] {
      std::string shown;
      for (char c : text) shown += std::to_string(static_cast<uint8_t>(c)) + " ";
      return shown;
    }());
    if (below(4) == 0) plot_point(d, at(below(90) - 15, below(80) - 15), below(16));
    if (below(50) == 0) clear(d);
    variable = static_cast<int16_t>(below(8) == 0 ? below(65536) - 32768 : below(20) - 5);
    d.last_error = 0;

    std::unique_ptr<char[]> exact(new char[text.size()]);
    if (!text.empty()) std::memcpy(exact.get(), text.data(), text.size());
    draw_macro(d, std::string_view(exact.get(), text.size()));

    const int e = d.last_error;
    ASSERT_TRUE(e == 0 || e == illegal_function_call || e == overflow || e == out_of_memory) << "error " << e;
    ++errors_seen[e];
    ASSERT_TRUE(d.cursor_x >= -32768 && d.cursor_x <= 32767 && d.cursor_y >= -32768 && d.cursor_y <= 32767)
        << "pen at " << d.cursor_x << "," << d.cursor_y;
    ASSERT_TRUE(d.pen_colour >= 0 && d.pen_colour <= 15) << "pen colour " << d.pen_colour;
    ASSERT_TRUE(d.macro.macro_scale >= 0 && d.macro.macro_scale <= 255);
    ASSERT_TRUE(d.macro.macro_angle >= 0 && d.macro.macro_angle <= 360);
    ASSERT_EQ(d.viewport_left, left);
    ASSERT_EQ(d.viewport_bottom, bottom);
    for (int y = 0; y < screen_height; ++y) {
      const size_t row = static_cast<size_t>(y) * screen_width;
      if (y < top || y > bottom) {
        ASSERT_EQ(std::memcmp(&outside[row], &d.pixels[row], screen_width), 0) << "row " << y << " changed";
      } else {
        ASSERT_EQ(std::memcmp(&outside[row], &d.pixels[row], left), 0) << "row " << y << " changed left";
        ASSERT_EQ(std::memcmp(&outside[row + right + 1], &d.pixels[row + right + 1], screen_width - right - 1), 0)
            << "row " << y << " changed right";
      }
    }
  }
};

TEST(MacroRandom, AnyBytes) {
  RandomRun run(20240607);
  for (int i = 0; i < 6000 && !testing::Test::HasFatalFailure(); ++i) run.run(run.any_bytes());
  EXPECT_GT(run.errors_seen[0], 100);
  EXPECT_GT(run.errors_seen[illegal_function_call], 1000);
}

TEST(MacroRandom, CommandAlphabet) {
  for (unsigned seed : {1u, 2u, 3u}) {
    RandomRun run(seed);
    for (int i = 0; i < 4000 && !testing::Test::HasFatalFailure(); ++i) run.run(run.command_like());
    EXPECT_GT(run.errors_seen[0], 400);
    EXPECT_GT(run.errors_seen[illegal_function_call], 400);
  }
}

}  // namespace
