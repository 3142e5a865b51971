// The window layer's GLUT in the browser: the GLUT 3 calls the demo makes, with freeglut's
// glutFullScreenToggle and glutInitErrorFunc.
// Platform:     the browser (Emscripten): Chromium, WebKit and Firefox alike.
// Provides:     the calls of include/GL/glut.h and freeglut.h. The window is the page's
//               canvas; the main loop is the browser's animation frames: each frame runs a
//               pending reshape, the display callback when a redisplay is posted, then the
//               idle callback once, as GLUT's loop does on a desktop that waits for the
//               display. Keys come from the canvas (web/layer/glut.js). The window's size is
//               the canvas's in CSS pixels (as a window manager may give a window another
//               size than asked), but never smaller than the size the program asked for: a
//               smaller canvas shows a window of that size scaled down. Its drawing buffer
//               has the screen's pixels, and the GL layer scales the viewport by the ratio
//               between them.
// Limits:       one window; glutInit takes no GLUT options (the page passes only the image);
//               the display mode's depth bit is honoured, the rest is what WebGL gives (RGB,
//               double buffered): a frame is drawn at glutSwapBuffers, and a display callback
//               without one says so.
// Dependencies: glut.js (the page side); Emscripten's main loop and event loop; the bitmap
//               fonts web/make_fonts.py writes at build time.
#include <GL/freeglut.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include "buffer.h"
#include "layer.h"

extern "C" {
// In web/layer/glut.js.
int water_glut_create_window(int width, int height, int depth, const char *title, int largest);
void water_glut_run();
void water_glut_full_screen_toggle();
}

namespace {

int window_width = 300, window_height = 300;
unsigned display_mode = GLUT_RGB | GLUT_SINGLE;
bool window_made = false, redisplay = false, reshape_pending = false, swapped = false;

void (*error_func)(const char *, va_list) = nullptr;
void (*display_func)() = nullptr;
void (*reshape_func)(int, int) = nullptr;
void (*keyboard_func)(unsigned char, int, int) = nullptr;
void (*special_func)(int, int, int) = nullptr;
void (*idle_func)() = nullptr;

// A fatal GLUT error: the program's error function if it set one, else freeglut's own
// words; either way the program ends.
[[noreturn]] void fatal(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    if (error_func) {
        error_func(fmt, args);
    } else {
        fputs("freeglut (water): ", stderr);
        vfprintf(stderr, fmt, args);
        fputc('\n', stderr);
    }
    va_end(args);
    exit(1);
}

}  // namespace

extern "C" {

void glutInit(int *, char **) {}
void glutInitWindowSize(int width, int height)
{
    window_width = width;
    window_height = height;
}
void glutInitDisplayMode(unsigned int mode) { display_mode = mode; }
void glutInitErrorFunc(void (*func)(const char *, va_list)) { error_func = func; }

int glutCreateWindow(const char *title)
{
    if (window_made) fatal("this page has one window");
    switch (water_glut_create_window(window_width, window_height, (display_mode & GLUT_DEPTH) != 0, title,
                                     kLargestBufferSide)) {
    case 1: break;
    case 0: fatal("this browser has no WebGL, which the demo needs for its window");
    default: fatal("the browser refused this page a WebGL context (WebGL switched off or blocked?)");
    }
    if (!water_gl_start()) fatal("WebGL does not take the layer's shaders");
    window_made = true;
    reshape_pending = true;
    redisplay = true;
    return 1;
}

void glutDisplayFunc(void (*func)()) { display_func = func; }
void glutReshapeFunc(void (*func)(int, int)) { reshape_func = func; }
void glutKeyboardFunc(void (*func)(unsigned char, int, int)) { keyboard_func = func; }
void glutSpecialFunc(void (*func)(int, int, int)) { special_func = func; }
void glutIdleFunc(void (*func)()) { idle_func = func; }
void glutPostRedisplay() { redisplay = true; }
// The frame's end: the drawing goes to WebGL, which shows it after the animation frame.
void glutSwapBuffers()
{
    water_gl_frame_end();
    swapped = true;
}
void glutFullScreenToggle() { water_glut_full_screen_toggle(); }

void glutBitmapCharacter(void *font, int character)
{
    if (!font || character < 0 || character > 255) return;
    water_gl_bitmap(static_cast<const WaterBitmapFont *>(font)->glyphs[character]);
}

// Never returns: the page's animation frames and key events drive the callbacks from here.
void glutMainLoop()
{
    if (!window_made) fatal("glutMainLoop called with no window");
    water_glut_run();
    emscripten_unwind_to_js_event_loop();
}

namespace {

// A pending reshape, then the display callback if a redisplay is posted.
void reshape_and_display()
{
    if (reshape_pending) {
        reshape_pending = false;
        if (reshape_func) reshape_func(window_width, window_height);
        else glViewport(0, 0, window_width, window_height);
    }
    if (redisplay && display_func) {
        redisplay = false;
        swapped = false;
        display_func();
        if (!swapped) water_warn_once("a display callback without glutSwapBuffers is not supported: "
                                      "its drawing shows after a later swap");
    }
}

}  // namespace

// One animation frame (web/layer/glut.js calls it).
EMSCRIPTEN_KEEPALIVE void water_glut_frame()
{
    reshape_and_display();
    if (idle_func) idle_func();
}

// The canvas took a new size, width x height CSS pixels and a drawing buffer of buffer_width x
// buffer_height. Once the window is shown the program reshapes and draws again at once: the
// browser cleared the buffer, and shows it before the next animation frame.
EMSCRIPTEN_KEEPALIVE void water_glut_resize(int width, int height, int buffer_width, int buffer_height)
{
    window_width = width;
    window_height = height;
    water_gl_pixel_scale(static_cast<float>(buffer_width) / static_cast<float>(width),
                         static_cast<float>(buffer_height) / static_cast<float>(height));
    reshape_pending = true;
    redisplay = true;
    if (window_made) reshape_and_display();
}

// The canvas's WebGL context was lost while the demo ran: the window is gone.
EMSCRIPTEN_KEEPALIVE void water_glut_context_lost()
{
    fatal("the browser lost this page's WebGL context");
}

EMSCRIPTEN_KEEPALIVE void water_glut_key(int key, int x, int y)
{
    if (keyboard_func) keyboard_func(static_cast<unsigned char>(key), x, y);
}

EMSCRIPTEN_KEEPALIVE void water_glut_special(int key, int x, int y)
{
    if (special_func) special_func(key, x, y);
}

// The browser refused glutFullScreenToggle's request (web/layer/glut.js).
EMSCRIPTEN_KEEPALIVE void water_glut_full_screen_refused()
{
    water_warn_once("the browser refused full screen");
}

}  // extern "C"
