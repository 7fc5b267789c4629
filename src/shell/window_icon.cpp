#include "shell/window_icon.h"

#include <algorithm>

#include "display/display.h"
#include "display/display_host.h"
#include "shell/masthead.h"
#include "title/maple_leaf.h"

IconPicture leaf_icon_picture() {
  // The leaf drawn as the masthead draws it into the flag box, on black. With errors skipped and no key wait the
  // drawing cannot end a run.
  DisplayHandle display = make_display();
  DisplayState& scratch = *display;
  set_error_skipping(scratch, true);
  set_screen_mode(scratch, graphics_mode);
  set_viewport(scratch, 0, 0, flag_box_right, flag_box_bottom);
  draw_small_leaf(scratch);
  constexpr int leaf_colour = 4;
  int left = screen_width, top = screen_height, right = -1, bottom = -1;
  for (int y = 0; y <= flag_box_bottom; ++y)
    for (int x = 0; x <= flag_box_right; ++x)
      if (screen_pixels(scratch)[y * screen_width + x] == leaf_colour) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  IconPicture icon;
  if (right < 0) return icon;
  int width = right - left + 1, height = bottom - top + 1;
  icon.size = std::max(width, height);
  int offset_x = (icon.size - width) / 2, offset_y = (icon.size - height) / 2;
  icon.pixels.assign(static_cast<size_t>(icon.size) * icon.size, icon_transparent);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (screen_pixels(scratch)[(top + y) * screen_width + left + x] == leaf_colour)
        icon.pixels[(offset_y + y) * icon.size + offset_x + x] = leaf_colour;
  return icon;
}
