// The index page, where the reader chooses a section or leaves.
#pragma once

#include "shell/magazine.h"

void show_index_page(Magazine& m);
