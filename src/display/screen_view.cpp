// The display's making and ownership, and the read-only view through which hosts read the screen.
#include "display/display.h"
#include "display/display_host.h"
#include "display/display_state.h"

// Allocation and release of the state are paired here, and the accessors read a live one without
// changing it. Spans and the declared cursor's address point into the state itself, so they must
// not outlive it.
void DisplayDeleter::operator()(DisplayState* d) const { delete d; }

DisplayHandle make_display() { return DisplayHandle(new DisplayState); }

int integer_variable_count(const DisplayState& d) { return static_cast<int>(d.integer_variables.size()); }

int screen_mode(const DisplayState& d) { return d.mode; }
// Row by row from the top: pixel (x, y) is element y * screen_width + x.
std::span<const uint8_t> screen_pixels(const DisplayState& d) { return d.pixels; }
std::span<const TextCell> screen_cells(const DisplayState& d) { return d.cells; }
int text_colour(const DisplayState& d) { return d.text_colour; }
// Set by mark_changed_rows with each write and cleared by screen_shown.
bool screen_changed(const DisplayState& d) { return d.screen_changed; }
const KeyOffer* key_offer(const DisplayState& d) { return d.key_offer; }
uint64_t error_count(const DisplayState& d) { return d.error_count; }
int last_error(const DisplayState& d) { return d.last_error; }
// Null unless page_cursor_declared is set, so callers must test before reading.
const DeclaredCursor* declared_cursor(const DisplayState& d) {
  return d.page_cursor_declared ? &d.page_cursor : nullptr;
}
