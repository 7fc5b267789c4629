// The exit page on the text screen, which stays there after the program ends.
#pragma once

#include "display/display.h"

void show_exit_page(DisplayState& d);
