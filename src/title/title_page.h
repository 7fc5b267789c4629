// The graphic title page.
#pragma once

#include "display/display.h"
#include "title/maple_leaf.h"

// Draws the whole title page on a freshly set graphics screen; sets the emblem variables.
void draw_title_page(DisplayState& d);

// The shared emblem variables, which the title page sets and which keep their values afterwards.
const LeafVariables& title_page_emblem();
