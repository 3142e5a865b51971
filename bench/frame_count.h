// The frame benchmark's counting of the real program's frames, whichever way it is put in
// front of GLUT's calls: preloaded on Linux (frame_shim.cpp), by the linker's --wrap in the
// Windows build (frame_wrap.cpp).
//   WATER_BENCH_MODE   program (the program's own frames), clear (only the clear and the
//                      swap: the display's ceiling) or first (end once the first frame is
//                      shown)
//   WATER_BENCH_FRAMES frames timed after the warm-up; prints "fps SECONDS FRAMES"
// Outside first, the circular focus is switched on with the program's own m key before the
// first frame, so that the surface drawn is not flat.
#pragma once

using DisplayCallback = void (*)();
using KeyCallback = void (*)(unsigned char, int, int);

// After every frame shown: starts the clock after the warm-up, ends the process after the
// frames wanted (or after the first).
void count_frame();
// The display callback to register in place of the program's; the program's key callback,
// kept for its m.
DisplayCallback counted_display(DisplayCallback program);
void keep_key_callback(KeyCallback program);
