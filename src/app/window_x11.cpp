// The window's class on X: WM_CLASS, which freeglut's X port leaves unset.
// Platform:     Linux with freeglut's X port (an X server, or Xwayland on a Wayland desktop).
// Provides:     name_window_class() of app/window.h: WM_CLASS "water", "water" on the window
//               GLUT made, so that a dock ties it to the menu entry (StartupWMClass) and shows
//               its icon; flushed at once, before the main loop's first event.
// Limits:       set just after freeglut maps the window: a window manager that reads WM_CLASS
//               only at the map sees it through the property's change, as current ones do.
// Dependencies: GLX (the current drawable is GLUT's window), Xlib's XSetClassHint.
#include <GL/glx.h>
#include <X11/Xutil.h>

#include "app/window.h"

void name_window_class()
{
    Display *display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (!display || !window) return;
    char name[sizeof kWindowClass];
    for (size_t i = 0; i < sizeof name; i++) name[i] = kWindowClass[i];
    XClassHint hint{name, name};
    XSetClassHint(display, window, &hint);
    XFlush(display);
}
