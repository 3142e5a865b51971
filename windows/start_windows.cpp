// Windows layer of the program: the process as main expects to find it, set up while the
// program's statics are, before main runs. It provides two things:
// - Standard error unbuffered, as the C standard has it at start-up and Linux gives it:
//   msvcrt buffers it fully when it is a file or a pipe, and a line written by perror (which
//   writes straight to the descriptor) then came before the banner still in the buffer.
// - No DISPLAY in the environment, which freeglut's Windows port takes, as on X, for the name
//   of the display device whose size it asks for, warning on every start when that name is no
//   device ("fgPlatformInitialize: CreateDC failed ..."). A Windows desktop does not set
//   DISPLAY; where it is set it names an X server: Wine's X driver needs it (and keeps its
//   own copy), and so do the X servers Windows users run for other programs.
// Limits: a display device is still named with -display, and a bad name still gets
// freeglut's warning; programs started from this one would not see DISPLAY (it starts none).
#include <cstdio>
#include <cstdlib>

namespace {

const bool started = [] {
    setvbuf(stderr, nullptr, _IONBF, 0);
    _putenv("DISPLAY=");
    return true;
}();

}  // namespace
