#include "crossword/crossword.h"

void run_crossword(DisplayState&) {}
