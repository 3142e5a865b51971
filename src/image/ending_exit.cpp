// A failed load ends the process with status -1: the program has no texture to go on with.
#include "image/ending.h"

#include <cstdlib>

void endLoad() { exit(-1); }
