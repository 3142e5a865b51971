// The process as main expects to find it: the part of the start that differs per platform,
// one source file each, app/start_posix.cpp (Linux and the browser) and
// windows/start_windows.cpp (the mingw-w64 build).
#pragma once

// Called first by main, before the banner is written and before GLUT reads its environment.
void start_process();
