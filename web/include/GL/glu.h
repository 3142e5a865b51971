// Browser layer: the two GLU calls the demo makes (web/layer/glu.cpp).
#pragma once

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GLU_INVALID_ENUM 100900
#define GLU_INVALID_VALUE 100901
#define GLU_OUT_OF_MEMORY 100902
#define GLU_INVALID_OPERATION 100904

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                       GLenum format, GLenum type, const void *data);
const GLubyte *gluErrorString(GLenum error);

#ifdef __cplusplus
}
#endif
