// GL state that holds for the whole run, the texture's mipmaps, and the projection.
#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>
#include <cstdlib>

#include "sim/demo.h"
#include "image/image.h"
#include "render/render.h"

namespace {

// The pixel layout GLU is told for each channel count; the texture keeps 3 components, so a
// grey image shows grey and the alpha of 2 and 4 channels is dropped.
GLenum pixel_format(unsigned channels)
{
    switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 4: return GL_RGBA;
    default: return GL_RGB;
    }
}

}  // namespace

void Init()
{
    // One colour for fog and for the empty window, so the far surface fades into it.
    GLfloat fog_color[4] = {0.4f, 0.3f, 0.8f, 1.0f};

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Rows of the image block start on 4-byte boundaries.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLenum gluerr = static_cast<GLenum>(
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, texture->sizeX, texture->sizeY,
                          pixel_format(texture->sizeZ), GL_UNSIGNED_BYTE, texture->data));
    if (gluerr) {
        fprintf(stderr, "GLULib%s\n", reinterpret_cast<const char *>(gluErrorString(gluerr)));
        exit(-1);
    }

    // Linear fog in eye distance: the surface's centre is 2.0 away, the near edge hardly
    // fogged at the starting tilt, the far edge wholly fog.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_color);
    glClearColor(fog_color[0], fog_color[1], fog_color[2], fog_color[3]);
    glFogf(GL_FOG_START, 1.0f);
    glFogf(GL_FOG_END, 2.7f);

    // Slope-displaced texture coordinates leave 0..1; they wrap.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The frustum ignores the window's shape: any window shows the same view, stretched.
// 90 degrees across and up, depth 0.5 to 5.0, the scene's origin 2.0 in front of the eye.
void Reshape(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 5.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -2.0f);
}
