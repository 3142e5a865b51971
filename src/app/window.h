// The window as the desktop sees it beyond its title: the part that differs per windowing
// system, one source file each, app/window_x11.cpp (X, and Xwayland) and app/window_none.cpp
// (Windows and the browser).
#pragma once

// The program's name for the desktop, the class a dock matches with the menu entry's
// StartupWMClass (packaging/water.desktop.in).
inline constexpr char kWindowClass[] = "water";

// Called by main right after glutCreateWindow, with the window's GL context current.
void name_window_class();
