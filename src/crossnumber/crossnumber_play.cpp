#include "crossnumber/crossnumber.h"

void run_crossnumber(DisplayState&) {}
