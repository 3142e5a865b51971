// The process start on POSIX systems: nothing to set up.
// Platform:     Linux (glibc), and the browser (Emscripten's musl; the page starts the module).
// Provides:     start_process() of app/start.h, empty: standard error is unbuffered from the
//               start, as the C standard has it, and DISPLAY names the X server freeglut's X
//               port needs.
// Limits:       none.
// Dependencies: none.
#include "app/start.h"

void start_process() {}
