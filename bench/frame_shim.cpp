// Preloaded into the real water program by the frame benchmark (LD_PRELOAD): GLUT's swap,
// display and keyboard registrations pass through frame_count.cpp, which counts the frames
// glutSwapBuffers shows and ends the process after a set number, printing the rate, so that
// the benchmark times the program itself and no copy of its start-up.
#include <GL/freeglut.h>

#include "frame_count.h"
#include "preload.h"

extern "C" {

void glutSwapBuffers(void)
{
    static const auto swap = next_definition<void (*)()>("frame_shim", "glutSwapBuffers");
    swap();
    count_frame();
}

void glutDisplayFunc(void (*callback)(void))
{
    static const auto set = next_definition<void (*)(void (*)())>("frame_shim", "glutDisplayFunc");
    set(counted_display(callback));
}

void glutKeyboardFunc(KeyCallback callback)
{
    static const auto set = next_definition<void (*)(KeyCallback)>("frame_shim", "glutKeyboardFunc");
    keep_key_callback(callback);
    set(callback);
}

}  // extern "C"
