// The window's class where there is nothing to set.
// Platform:     Windows (freeglut names its window class itself; the taskbar groups windows
//               by program) and the browser (the page's canvas).
// Provides:     name_window_class() of app/window.h, empty.
// Limits:       none.
// Dependencies: none.
#include "app/window.h"

void name_window_class() {}
