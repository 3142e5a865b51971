// The process start on Windows: standard error as Linux has it, and no X display for freeglut.
// Platform:     Windows (mingw-w64, against its C runtime msvcrt); also under Wine.
// Provides:     start_process() of app/start.h:
//               - standard error unbuffered, as the C standard has it at start-up and Linux
//                 gives it: msvcrt buffers it fully when it is a file or a pipe, and a line
//                 written by perror (which writes straight to the descriptor) then came
//                 before the banner still in the buffer;
//               - no DISPLAY in the environment, which freeglut's Windows port takes, as on X,
//                 for the name of the display device whose size it asks for, warning on every
//                 start when that name is no device ("fgPlatformInitialize: CreateDC failed
//                 ..."). A Windows desktop does not set DISPLAY; where it is set it names an X
//                 server: Wine's X driver needs it (and keeps its own copy), and so do the X
//                 servers Windows users run for other programs.
// Limits:       a display device is still named with -display, and a bad name still gets
//               freeglut's warning; programs started from this one would not see DISPLAY (it
//               starts none).
// Dependencies: msvcrt's setvbuf and _putenv.
#include <cstdio>
#include <cstdlib>

#include "app/start.h"

void start_process()
{
    setvbuf(stderr, nullptr, _IONBF, 0);
    _putenv("DISPLAY=");
}
