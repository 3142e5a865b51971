// Program entry: banner, window, command line, texture, GL state, callbacks, main loop.
#include <GL/freeglut.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/help.h"
#include "app/keys.h"
#include "app/start.h"
#include "app/window.h"
#include "image/image.h"
#include "render/overlay.h"
#include "render/render.h"
#include "sim/demo.h"

namespace {

// The display GLUT is asked for: the value of its -display option, else none (DISPLAY).
const char *display_option = nullptr;

// GLUT's fatal errors, made one clear line. Without an X server freeglut cannot open its
// display; say which one the demo was asked for and that it needs one, rather than leave
// GLUT's terse text alone.
void glut_error(const char *fmt, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof text, fmt, args);
    if (strstr(text, "open display")) {
        const char *display = display_option ? display_option : getenv("DISPLAY");
        fprintf(stderr, "water: cannot open the X display %s%s%s: the demo needs a display "
                        "for its window (GLUT: %s)\n",
                display ? "'" : "(DISPLAY is not set)", display ? display : "",
                display ? "'" : "", text);
    } else {
        fprintf(stderr, "water: GLUT: %s\n", text);
    }
    exit(-1);
}

// glutInit takes "-display NAME" out of the arguments, wherever it stands (the last one
// wins), so it is looked for before.
void find_display_option(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-display") == 0) display_option = argv[++i];
}

}  // namespace

int main(int argc, char **argv)
{
    start_process();
    answer_without_window(argc, argv);
    fputs(kBannerLine, stderr);
    glutInitWindowSize(640, 480);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitErrorFunc(glut_error);
    find_display_option(argc, argv);
    glutInit(&argc, argv);
    glutCreateWindow(kWindowTitle);
    name_window_class();

    if (argc != 2) {
        print_usage(stderr, argv[0]);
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
