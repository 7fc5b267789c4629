#include "title/title_page.h"

void draw_title_page(DisplayState&, LeafVariables&) {}
