// The frame: the water surface of layer current as 58 textured, grey-shaded triangle strips,
// then the overlay and the swap.
#include <GL/glut.h>

#include "sim/demo.h"
#include "render/overlay.h"
#include "render/render.h"
#include "sim/water.h"

namespace {

// The grid spacing; also the divisor that turns a height difference into a slope.
constexpr double kStep = 0.016666666666666666;

// Frames drawn, and the frame-rate text that every frame shows (rewritten every 50th).
int count = 0;
char frbuf[80] = "";

void send_vertex(int a, int b)
{
    const SurfaceVertex v = surface_vertex(a, b);
    glColor3d(v.g, v.g, v.g);
    glTexCoord2d(v.s, v.t);
    glVertex3d(v.x, v.y, v.z);
}

}  // namespace

// The texture coordinate of each index is shifted by the height step to the next
// neighbour, times 60 / 35: a point above its neighbour samples further along, which makes
// the picture look refracted. Grid point (a, 59) has no next neighbour along b; its own
// height stands in, so t there is undisplaced.
SurfaceVertex surface_vertex(int a, int b)
{
    const double h = water[a][b][current];
    const double next_a = water[a + 1][b][current];
    const double next_b = b + 1 < kGrid ? water[a][b + 1][current] : h;
    SurfaceVertex v;
    v.g = h + 1.0;
    v.s = a / 60.0 + ((h - next_a) / kStep) / 35;
    v.t = b / 60.0 + ((h - next_b) / kStep) / 35;
    v.x = a * kStep;
    v.y = h;
    v.z = -b * kStep;
    return v;
}

int frames_drawn() { return count; }
const char *frame_rate_text() { return frbuf; }

namespace {

// The frame around the surface: begin_frame clears, sets this frame's shading, fog and
// texturing and places the grid by the view angles (pushed); end_frame pops it, draws the
// overlay, swaps and counts the frame.
void begin_frame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    if (fog)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
    if (use_texture)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);

    // Acting last first on a vertex: centre grid point (30, 30) on the origin, stretch the
    // grid threefold in x and z, turn it about the vertical, tilt it about x.
    glPushMatrix();
    glRotated(ang_x, 1, 0, 0);
    glRotated(ang_y, 0, 1, 0);
    glScaled(3, 1, 3);
    glTranslated(-0.5, 0, 0.5);
}

void end_frame()
{
    glPopMatrix();
    update_frame_rate(count, frbuf, sizeof frbuf);
    overlay_pass(frbuf);
    glutSwapBuffers();
    count++;
}

}  // namespace

void Draw()
{
    begin_frame();
    // Strip j zigzags between second index j and j + 1 while the first index runs 1..58.
    for (int j = 1; j < kGrid - 1; j++) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 1; i < kGrid - 1; i++) {
            send_vertex(i, j);
            send_vertex(i, j + 1);
        }
        glEnd();
    }
    end_frame();
}
