#include "editorial/editorial_page.h"

void show_editorial(DisplayState&) {}
