// Preloaded with frame_shim by the frame benchmark: the program's own frame with each
// triangle strip it sends in immediate mode collected into single-precision arrays and drawn
// by one glDrawArrays, the reference the program's immediate mode is measured against.
// Everything but GL_TRIANGLE_STRIP passes through untouched.
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "preload.h"

namespace {

// The longest strip the surface sends: two vertices per interior grid point of a row.
constexpr int kMaxVertices = 2 * 58;

using Doubles3 = void (*)(GLdouble, GLdouble, GLdouble);
using Doubles2 = void (*)(GLdouble, GLdouble);

bool collecting = false;
int count = 0;
float colour[3], coord[2];
float colours[kMaxVertices][3], coords[kMaxVertices][2], positions[kMaxVertices][3];

}  // namespace

extern "C" {

void glBegin(GLenum mode)
{
    static const auto begin = next_definition<void (*)(GLenum)>("array_shim", "glBegin");
    if (mode != GL_TRIANGLE_STRIP) return begin(mode);
    collecting = true;
    count = 0;
}

void glColor3d(GLdouble r, GLdouble g, GLdouble b)
{
    static const auto set = next_definition<Doubles3>("array_shim", "glColor3d");
    if (!collecting) return set(r, g, b);
    colour[0] = static_cast<float>(r);
    colour[1] = static_cast<float>(g);
    colour[2] = static_cast<float>(b);
}

void glTexCoord2d(GLdouble s, GLdouble t)
{
    static const auto set = next_definition<Doubles2>("array_shim", "glTexCoord2d");
    if (!collecting) return set(s, t);
    coord[0] = static_cast<float>(s);
    coord[1] = static_cast<float>(t);
}

void glVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    static const auto send = next_definition<Doubles3>("array_shim", "glVertex3d");
    if (!collecting) return send(x, y, z);
    if (count == kMaxVertices) {
        fprintf(stderr, "array_shim: a strip longer than %d vertices\n", kMaxVertices);
        exit(2);
    }
    for (int k = 0; k < 3; k++) colours[count][k] = colour[k];
    coords[count][0] = coord[0];
    coords[count][1] = coord[1];
    positions[count][0] = static_cast<float>(x);
    positions[count][1] = static_cast<float>(y);
    positions[count][2] = static_cast<float>(z);
    count++;
}

void glEnd(void)
{
    static const auto end = next_definition<void (*)()>("array_shim", "glEnd");
    if (!collecting) return end();
    collecting = false;
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, colours);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // extern "C"
