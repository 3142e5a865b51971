// Program entry: banner, window, command line, texture, GL state, callbacks, main loop.
#include <GL/freeglut.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/keys.h"
#include "app/start.h"
#include "image/image.h"
#include "render/overlay.h"
#include "render/render.h"
#include "sim/demo.h"

namespace {

// GLUT's fatal errors, made one clear line. Without an X server freeglut cannot open its
// display; say that the demo needs one rather than leave GLUT's terse text alone.
void glut_error(const char *fmt, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof text, fmt, args);
    if (strstr(text, "open display")) {
        const char *display = getenv("DISPLAY");
        fprintf(stderr, "water: cannot open the X display %s%s%s: the demo needs a display "
                        "for its window (GLUT: %s)\n",
                display ? "'" : "(DISPLAY is not set)", display ? display : "",
                display ? "'" : "", text);
    } else {
        fprintf(stderr, "water: GLUT: %s\n", text);
    }
    exit(-1);
}

}  // namespace

int main(int argc, char **argv)
{
    start_process();
    fputs(kBannerLine, stderr);
    glutInitWindowSize(640, 480);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitErrorFunc(glut_error);
    glutInit(&argc, argv);
    glutCreateWindow(kWindowTitle);

    if (argc != 2) {
        fprintf(stderr, "Usage: %s [RGB image] \n", argv[0]);
        exit(0);
    }
    texture = ImageLoad(argv[1]);
    Init();
    help_lines = key_help_lines();

    glutReshapeFunc(Reshape);
    glutKeyboardFunc(Key);
    glutSpecialFunc(SpecialKey);
    glutDisplayFunc(Draw);
    glutIdleFunc(Idle);
    glutMainLoop();
    return 0;
}
