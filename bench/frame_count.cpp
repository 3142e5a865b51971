// The frame benchmark's counting: the mode, the warm-up, the clock and the program's own
// display and key callbacks behind the shim's.
#include "frame_count.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace {

// Frames drawn before the clock starts: the first frames build llvmpipe's shaders.
constexpr int kWarmup = 20;

enum class Mode { Program, Clear, First };

Mode mode()
{
    // The environment is read once, on the first call. Unset means program, but any unlisted text,
    // even an empty one, ends the process with status 2.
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

// Both stay null until the program registers its callbacks; display() calls program_display
// without a check, so that one must be set first.
DisplayCallback program_display = nullptr;
KeyCallback program_key = nullptr;

void display()
{
    // The m key waits for the first display call and is sent once, since a second press would
    // switch the circular focus off again.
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

void count_frame()
{
    // Unset, non-numeric, zero or negative text gives 300.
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
    // Frame 20 itself is untimed: with 300 wanted, the clock covers frames 21 to 320.
    if (frames == kWarmup) start = now();
    if (frames == kWarmup + wanted) {
        // Waits for drawing still queued, so that its cost falls inside the measured time.
        glFinish();
        const double seconds = now() - start;
        printf("%.3f %.6f %d\n", wanted / seconds, seconds, wanted);
        exit(0);
    }
}

DisplayCallback counted_display(DisplayCallback program)
{
    program_display = program;
    return display;
}

void keep_key_callback(KeyCallback program) { program_key = program; }
