// Linked into the frame benchmark's build of water.exe with -Wl,--wrap for GLUT's swap,
// display and keyboard registrations (Windows has no LD_PRELOAD): the program's calls come
// here and pass through frame_count.cpp to freeglut's own (__real_). Limits: only what the
// linker binds statically, which in water.exe is all of GLUT.
#include <GL/freeglut.h>

#include "frame_count.h"

extern "C" {

void __real_glutSwapBuffers(void);
void __real_glutDisplayFunc(void (*callback)(void));
void __real_glutKeyboardFunc(KeyCallback callback);

void __wrap_glutSwapBuffers(void)
{
    __real_glutSwapBuffers();
    count_frame();
}

void __wrap_glutDisplayFunc(void (*callback)(void)) { __real_glutDisplayFunc(counted_display(callback)); }

void __wrap_glutKeyboardFunc(KeyCallback callback)
{
    keep_key_callback(callback);
    __real_glutKeyboardFunc(callback);
}

}  // extern "C"
