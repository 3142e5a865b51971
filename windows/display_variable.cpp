// Windows layer of the program: DISPLAY, the X convention's variable, is taken out of the
// process's environment before glutInit reads it.
// Why: freeglut's Windows port takes DISPLAY, as on X, for the name of the display device
// whose size it asks for, and warns on every start when that name is no device
// ("fgPlatformInitialize: CreateDC failed ..."). A Windows desktop does not set DISPLAY;
// where it is set it is an X server's name: Wine's X driver needs it (and reads its own
// copy), and so do the X servers Windows users run for other programs. Neither is a device.
// Limits: a display device is still named with -display, and a bad name still gets
// freeglut's warning; programs this one started would not see DISPLAY (it starts none).
#include <cstdlib>

namespace {

// Run while the program's statics are set up, before main.
const int display_removed = _putenv("DISPLAY=");

}  // namespace
