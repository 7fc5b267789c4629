// The macro interpreter under any bytes: drawn on the whole screen from its centre, then in a small viewport
// under a world window from a world point, as the masthead draws its leaf, with three macro variables
// registered for "=" references.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/display.h"
#include "display/display_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view macro(reinterpret_cast<const char*>(data), size);
  static const int16_t variables[] = {4, -7, 32767};

  DisplayState d;
  d.skip_errors = true;
  set_screen_mode(d, graphics_mode);
  for (const int16_t& v : variables) register_integer_variable(d, &v);
  draw_macro(d, macro);

  set_viewport(d, 0, 0, 120, 55);
  set_world_window(d, 0, 0, 639, 349, true);
  plot_point(d, at(320, 16));
  draw_macro(d, macro);
  if (d.pixels.size() != static_cast<size_t>(screen_width) * screen_height) __builtin_trap();
  return 0;
}
