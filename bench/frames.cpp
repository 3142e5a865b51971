// Frames per second of the program's own Idle and Draw in a GLUT window, against the same
// window drawing only the clear and the swap, and against the same surface sent through a
// vertex array. The window, the GL state and the texture are set up as main sets them up.
//   bench_frames program|clear|array FRAMES IMAGE   prints "fps SECONDS FRAMES"
//   bench_frames first 1 IMAGE                      exits once the first frame is shown
#include <GL/glut.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

#include "app/app.h"
#include "app/demo.h"
#include "image/image.h"
#include "render/render.h"
#include "sim/water.h"

namespace {

// Frames drawn before the clock starts: the first frames build llvmpipe's shaders.
constexpr int kWarmup = 20;
int frames_wanted = 0;
int frames = 0;
double clock_start = 0.0;

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// After every frame: start the clock after the warm-up, stop after the frames wanted.
void count_frame()
{
    frames++;
    if (frames == kWarmup) clock_start = now();
    if (frames == kWarmup + frames_wanted) {
        glFinish();
        const double seconds = now() - clock_start;
        printf("%.3f %.6f %d\n", frames_wanted / seconds, seconds, frames_wanted);
        exit(0);
    }
}

void draw_program()
{
    Draw();
    count_frame();
}

void draw_first()
{
    Draw();
    glFinish();
    exit(0);
}

// The ceiling of the display: nothing drawn but the clear, then the swap.
void draw_clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    count_frame();
}

// The same frame as Draw, with the surface built from surface_vertex into arrays and sent
// as 58 glDrawArrays strips of single-precision values.
constexpr int kStrips = kGrid - 2;
constexpr int kStripVertices = 2 * (kGrid - 2);
float colours[kStrips][kStripVertices][3];
float coords[kStrips][kStripVertices][2];
float positions[kStrips][kStripVertices][3];

void put_vertex(int strip, int n, int a, int b)
{
    const SurfaceVertex v = surface_vertex(a, b);
    const float g = static_cast<float>(v.g);
    colours[strip][n][0] = colours[strip][n][1] = colours[strip][n][2] = g;
    coords[strip][n][0] = static_cast<float>(v.s);
    coords[strip][n][1] = static_cast<float>(v.t);
    positions[strip][n][0] = static_cast<float>(v.x);
    positions[strip][n][1] = static_cast<float>(v.y);
    positions[strip][n][2] = static_cast<float>(v.z);
}

void draw_array()
{
    begin_frame();
    for (int j = 1; j < kGrid - 1; j++)
        for (int i = 1; i < kGrid - 1; i++) {
            put_vertex(j - 1, 2 * (i - 1), i, j);
            put_vertex(j - 1, 2 * (i - 1) + 1, i, j + 1);
        }
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, colours);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    for (int s = 0; s < kStrips; s++) glDrawArrays(GL_TRIANGLE_STRIP, s * kStripVertices, kStripVertices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    end_frame();
    count_frame();
}

}  // namespace

int main(int argc, char **argv)
{
    glutInitWindowSize(640, 480);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInit(&argc, argv);
    if (argc != 4 || atoi(argv[2]) < 1) {
        fprintf(stderr, "usage: %s program|clear|array|first FRAMES IMAGE\n", argv[0]);
        return 2;
    }
    const char *mode = argv[1];
    void (*display)() = nullptr;
    if (strcmp(mode, "program") == 0) display = draw_program;
    if (strcmp(mode, "clear") == 0) display = draw_clear;
    if (strcmp(mode, "array") == 0) display = draw_array;
    if (strcmp(mode, "first") == 0) display = draw_first;
    if (!display) {
        fprintf(stderr, "%s: unknown mode '%s'\n", argv[0], mode);
        return 2;
    }
    frames_wanted = atoi(argv[2]);

    glutCreateWindow("A simple water effect...");
    texture = ImageLoad(argv[3]);
    Init();
    // Ripples over the whole run, so that the surface drawn is not flat.
    if (strcmp(mode, "first") != 0) anim_circle = 1;

    glutReshapeFunc(Reshape);
    glutKeyboardFunc(Key);
    glutSpecialFunc(SpecialKey);
    glutDisplayFunc(display);
    glutIdleFunc(Idle);
    glutMainLoop();
    return 0;
}
