// Browser layer: the OpenGL 1.1 subset the demo draws with, over WebGL 1 (web/layer/gl.cpp).
// Declares only what the layer implements, so that a call outside it fails at compile time.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Fixed-function GL passes modes, targets and parameter names all as this one unsigned type, so
// the compiler can't catch a constant from the wrong group.
typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef float GLfloat;
// A plain float: the type itself limits nothing to 0..1, it only marks arguments OpenGL clamps.
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;

#define GL_FALSE 0
#define GL_TRUE 1

// Errors.
#define GL_NO_ERROR 0
#define GL_INVALID_ENUM 0x0500
#define GL_INVALID_VALUE 0x0501
#define GL_INVALID_OPERATION 0x0502
#define GL_STACK_OVERFLOW 0x0503
#define GL_STACK_UNDERFLOW 0x0504
#define GL_OUT_OF_MEMORY 0x0505

// Primitives.
#define GL_POINTS 0x0000
// The seven primitives here have the same values in WebGL 1. Quads and polygons, which WebGL
// cannot draw, are left undeclared, so using one stops the build.
#define GL_LINES 0x0001
#define GL_LINE_LOOP 0x0002
#define GL_LINE_STRIP 0x0003
#define GL_TRIANGLES 0x0004
#define GL_TRIANGLE_STRIP 0x0005
#define GL_TRIANGLE_FAN 0x0006

// Buffers cleared.
#define GL_DEPTH_BUFFER_BIT 0x00000100
// Each mask is a single bit, so both buffers can go to one glClear: 0x4000 | 0x0100 = 0x4100.
#define GL_COLOR_BUFFER_BIT 0x00004000

// Capabilities.
#define GL_FOG 0x0B60
#define GL_DEPTH_TEST 0x0B71
#define GL_BLEND 0x0BE2
#define GL_TEXTURE_2D 0x0DE1

// Depth functions.
#define GL_NEVER 0x0200
#define GL_LESS 0x0201
#define GL_EQUAL 0x0202
// The low three bits combine less (1), equal (2) and greater (4): GL_LEQUAL is 1 + 2 = 3,
// GL_GEQUAL 2 + 4 = 6.
#define GL_LEQUAL 0x0203
#define GL_GREATER 0x0204
#define GL_NOTEQUAL 0x0205
#define GL_GEQUAL 0x0206
#define GL_ALWAYS 0x0207

// Blend factors.
#define GL_ZERO 0
// Equal to GL_TRUE and GL_LINES too; only the parameter it is passed to gives the number its
// meaning.
#define GL_ONE 1
#define GL_SRC_COLOR 0x0300
#define GL_ONE_MINUS_SRC_COLOR 0x0301
#define GL_SRC_ALPHA 0x0302
#define GL_ONE_MINUS_SRC_ALPHA 0x0303
#define GL_DST_ALPHA 0x0304
#define GL_ONE_MINUS_DST_ALPHA 0x0305
#define GL_DST_COLOR 0x0306
#define GL_ONE_MINUS_DST_COLOR 0x0307

// Shading.
#define GL_FLAT 0x1D00
#define GL_SMOOTH 0x1D01

// Matrices.
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701

// Fog.
#define GL_FOG_DENSITY 0x0B62
#define GL_FOG_START 0x0B63
#define GL_FOG_END 0x0B64
#define GL_FOG_MODE 0x0B65
#define GL_FOG_COLOR 0x0B66
#define GL_EXP 0x0800
#define GL_EXP2 0x0801

// Pixel formats and types.
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_MAX_TEXTURE_SIZE 0x0D33
#define GL_UNSIGNED_BYTE 0x1401
#define GL_ALPHA 0x1906
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#define GL_LUMINANCE 0x1909
#define GL_LUMINANCE_ALPHA 0x190A

// Texture parameters.
#define GL_NEAREST 0x2600
#define GL_LINEAR 0x2601
#define GL_NEAREST_MIPMAP_NEAREST 0x2700
#define GL_LINEAR_MIPMAP_NEAREST 0x2701
#define GL_NEAREST_MIPMAP_LINEAR 0x2702
#define GL_LINEAR_MIPMAP_LINEAR 0x2703
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
// WebGL 1 has no such wrap mode, only CLAMP_TO_EDGE, REPEAT and MIRRORED_REPEAT, so this value
// cannot be handed to it unchanged.
#define GL_CLAMP 0x2900
#define GL_REPEAT 0x2901

// State.
void glEnable(GLenum cap);
void glDisable(GLenum cap);
void glDepthFunc(GLenum func);
void glBlendFunc(GLenum sfactor, GLenum dfactor);
void glShadeModel(GLenum mode);
// OpenGL's default unpack alignment is 4, which pads rows: an RGB row 3 pixels wide holds 9 bytes
// but takes 12.
void glPixelStorei(GLenum pname, GLint param);
void glFogi(GLenum pname, GLint param);
void glFogf(GLenum pname, GLfloat param);
void glFogfv(GLenum pname, const GLfloat *params);
void glTexParameteri(GLenum target, GLenum pname, GLint param);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClear(GLbitfield mask);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);

// Matrices.
void glMatrixMode(GLenum mode);
void glLoadIdentity(void);
void glPushMatrix(void);
// Needs an earlier glPushMatrix on the same matrix mode; OpenGL reports GL_STACK_UNDERFLOW
// otherwise.
void glPopMatrix(void);
// The angle is in degrees. OpenGL multiplies the current matrix on the right, so the transform
// called last reaches the vertices first.
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z);
void glScaled(GLdouble x, GLdouble y, GLdouble z);
void glTranslated(GLdouble x, GLdouble y, GLdouble z);
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
// A perspective divide needs zNear and zFar both positive and different; glOrtho also takes zero
// or negative distances.
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
               GLdouble zFar);
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar);

// Immediate mode and rectangles.
void glBegin(GLenum mode);
void glEnd(void);
void glColor3d(GLdouble red, GLdouble green, GLdouble blue);
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
// Sets current state, as the colour calls do, and glVertex3d picks it up: set both before the
// vertex they belong to.
void glTexCoord2d(GLdouble s, GLdouble t);
void glVertex3d(GLdouble x, GLdouble y, GLdouble z);
void glRecti(GLint x1, GLint y1, GLint x2, GLint y2);

// Raster position of the bitmaps that glutBitmapCharacter draws.
void glRasterPos2i(GLint x, GLint y);


#ifdef __cplusplus
}
#endif
