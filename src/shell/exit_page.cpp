#include "shell/exit_page.h"

void show_exit_page(DisplayState& d) { set_screen_mode(d, text_mode); }
