// The operations that every page draws and reads keys through.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/display_types.h"

// A point argument: absolute (from the viewport's origin, or in world units under a world window) or relative
// to the graphics cursor.
struct Point {
  double x = 0, y = 0;
  bool relative = false;
};
inline Point at(double x, double y) { return {x, y, false}; }
inline Point step(double x, double y) { return {x, y, true}; }

// Optional arguments of draw_arc; angles in radians.
struct ArcOptions {
  std::optional<double> start, end, aspect;
};

// The display of one run, made by the display layer and owned through this handle: a fresh display on the text
// screen, as a run starts. Whoever holds it hands `*handle` to the operations below; only the display layer sees
// inside it.
struct DisplayDeleter {
  void operator()(DisplayState* d) const;
};
using DisplayHandle = std::unique_ptr<DisplayState, DisplayDeleter>;
DisplayHandle make_display();

// Screen and text.
void set_screen_mode(DisplayState& d, int mode);
void set_text_colour(DisplayState& d, int foreground, int background = no_colour);
void move_text_cursor(DisplayState& d, int row, int column);
int text_cursor_row(const DisplayState& d);
int text_cursor_column(const DisplayState& d);
void print_text(DisplayState& d, std::string_view text);
void print_line(DisplayState& d, std::string_view text);
void print_number(DisplayState& d, std::string_view format, int value);
void set_text_window(DisplayState& d, int top, int bottom);
void reset_text_window(DisplayState& d);
void clear(DisplayState& d);

// Viewport, world window and coordinates.
void set_viewport(DisplayState& d, int x1, int y1, int x2, int y2, int fill = no_colour, int border = no_colour);
void reset_viewport(DisplayState& d);
void set_world_window(DisplayState& d, double x1, double y1, double x2, double y2, bool screen_orientation);
void reset_world_window(DisplayState& d);

// Drawing.
void plot_point(DisplayState& d, Point p, int colour = no_colour);
void draw_line(DisplayState& d, Point p1, Point p2, int colour = no_colour);
void draw_box(DisplayState& d, Point p1, Point p2, int colour = no_colour);
void fill_box(DisplayState& d, Point p1, Point p2, int colour = no_colour);
void flood_fill(DisplayState& d, Point p, int fill = no_colour, int border = no_colour);
void draw_arc(DisplayState& d, Point centre, double radius, int colour = no_colour, const ArcOptions& options = {});
void draw_macro(DisplayState& d, std::string_view macro);

// Macro variables: registers an integer variable (which must outlive its use) and returns its handle, the same
// handle for a variable registered before; variable_reference gives the three bytes that follow "=" in a macro.
int register_integer_variable(DisplayState& d, const int16_t* variable);
// How many variables are registered: the next one registered gets this handle.
int integer_variable_count(const DisplayState& d);
std::string variable_reference(int handle);

// Keyboard.
std::string read_key(DisplayState& d);
std::string poll_key(DisplayState& d);
void wait_for_key(DisplayState& d);
int shift_state(const DisplayState& d);
void set_shift_state(DisplayState& d, int byte);

// Says what the page takes at the wait it is about to begin (and what its screen is called), for the hosts that
// offer keys on the screen; the offer stays until the next. Changes nothing else.
void offer_keys(DisplayState& d, const KeyOffer& offer);

// Says where the page's cursor stands at the wait it is about to begin, after its offer_keys: the next offer_keys
// forgets it. Changes nothing else.
void declare_cursor(DisplayState& d, const DeclaredCursor& cursor);

// Upper-cases a key string as the pages compare keys: only a-z change.
std::string upper_case(std::string_view text);

// Errors: the one reporting point, and the messages.
void report_error(DisplayState& d, int code);
const char* error_message(int code);
