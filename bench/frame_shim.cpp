// Preloaded into the real water program by the frame benchmark (LD_PRELOAD): counts the
// frames glutSwapBuffers shows and ends the process after a set number, printing the rate,
// so that the benchmark times the program itself and no copy of its start-up.
//   WATER_BENCH_MODE   program (the program's own frames), clear (only the clear and the
//                      swap: the display's ceiling) or first (end once the first frame is
//                      shown)
//   WATER_BENCH_FRAMES frames timed after the warm-up; prints "fps SECONDS FRAMES"
// Outside first, the circular focus is switched on with the program's own m key before the
// first frame, so that the surface drawn is not flat.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

#include "preload.h"

namespace {

// Frames drawn before the clock starts: the first frames build llvmpipe's shaders.
constexpr int kWarmup = 20;

enum class Mode { Program, Clear, First };

Mode mode()
{
    static const Mode m = [] {
        const char *text = getenv("WATER_BENCH_MODE");
        if (!text || strcmp(text, "program") == 0) return Mode::Program;
        if (strcmp(text, "clear") == 0) return Mode::Clear;
        if (strcmp(text, "first") == 0) return Mode::First;
        fprintf(stderr, "frame_shim: unknown WATER_BENCH_MODE '%s' (program, clear, first)\n", text);
        exit(2);
    }();
    return m;
}

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

using KeyCallback = void (*)(unsigned char, int, int);

void (*program_display)() = nullptr;
KeyCallback program_key = nullptr;

// After every frame shown: start the clock after the warm-up, stop after the frames wanted.
void count_frame()
{
    static const int wanted = [] {
        const char *text = getenv("WATER_BENCH_FRAMES");
        return text && atoi(text) > 0 ? atoi(text) : 300;
    }();
    static int frames = 0;
    static double start = 0.0;
    if (mode() == Mode::First) {
        glFinish();
        exit(0);
    }
    frames++;
    if (frames == kWarmup) start = now();
    if (frames == kWarmup + wanted) {
        glFinish();
        const double seconds = now() - start;
        printf("%.3f %.6f %d\n", wanted / seconds, seconds, wanted);
        exit(0);
    }
}

void display()
{
    static bool started = false;
    if (!started) {
        started = true;
        if (mode() != Mode::First && program_key) program_key('m', 0, 0);
    }
    if (mode() == Mode::Clear) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
        return;
    }
    program_display();
}

}  // namespace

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
    program_display = callback;
    set(display);
}

void glutKeyboardFunc(KeyCallback callback)
{
    static const auto set = next_definition<void (*)(KeyCallback)>("frame_shim", "glutKeyboardFunc");
    program_key = callback;
    set(callback);
}

}  // extern "C"
