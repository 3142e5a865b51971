// Browser layer: the WebGL 1 calls the layer makes, by the names Emscripten gives them beside
// the plain GL names (emscripten_gl...), which the layer's own GL 1.1 calls take.
#pragma once

#include <GL/gl.h>

extern "C" {
// Signed and as wide as a pointer, as long is on wasm32 and wasm64. C linkage carries no parameter
// types, so a wrong width here would pass the C++ compiler.
typedef long GLsizeiptr;
typedef long GLintptr;
typedef char GLchar;

#define WEBGL_ARRAY_BUFFER 0x8892
#define WEBGL_DYNAMIC_DRAW 0x88E8
#define WEBGL_FLOAT 0x1406
#define WEBGL_FRAGMENT_SHADER 0x8B30
#define WEBGL_VERTEX_SHADER 0x8B31
#define WEBGL_COMPILE_STATUS 0x8B81
#define WEBGL_LINK_STATUS 0x8B82
// Units count up from here: unit 1 is 0x84C1 for emscripten_glActiveTexture, but plain 1 for a
// sampler uniform.
#define WEBGL_TEXTURE0 0x84C0
#define WEBGL_CLAMP_TO_EDGE 0x812F

void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glDepthFunc(GLenum func);
void emscripten_glBlendFunc(GLenum sfactor, GLenum dfactor);
// The setting outlives the call, so gluBuild2DMipmaps puts the caller's alignment back. Its own
// levels are packed and need 1: with 4, a 2-pixel RGB row of 6 bytes would be stepped over as 8.
void emscripten_glPixelStorei(GLenum pname, GLint param);
void emscripten_glGetIntegerv(GLenum pname, GLint *params);
void emscripten_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void emscripten_glClear(GLbitfield mask);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glFinish(void);

void emscripten_glGenTextures(GLsizei n, GLuint *textures);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glActiveTexture(GLenum texture);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
// WebGL 1 wants internalFormat equal to format, so pixels must already be in the texture's format.
// They are read before the call returns, which lets gluBuild2DMipmaps free a level after its
// upload.
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void *pixels);

void emscripten_glGenBuffers(GLsizei n, GLuint *buffers);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBufferData(GLenum target, GLsizeiptr size, const void *data, GLenum usage);
void emscripten_glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void *data);
// In WebGL 1 pointer is a byte offset into the buffer bound at this call, not an address.
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                      GLsizei stride, const void *pointer);
void emscripten_glEnableVertexAttribArray(GLuint index);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);

GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const GLchar *const *string,
                               const GLint *length);
void emscripten_glCompileShader(GLuint shader);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint *params);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei *length, GLchar *log);
GLuint emscripten_glCreateProgram(void);
void emscripten_glAttachShader(GLuint program, GLuint shader);
// Takes effect at the next emscripten_glLinkProgram, so it must come before the link.
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const GLchar *name);
void emscripten_glLinkProgram(GLuint program);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint *params);
void emscripten_glUseProgram(GLuint program);
// Gives -1 for a name that is no active uniform; the uniform setters silently ignore -1.
GLint emscripten_glGetUniformLocation(GLuint program, const GLchar *name);
void emscripten_glUniform1i(GLint location, GLint v0);
void emscripten_glUniform1f(GLint location, GLfloat v0);
void emscripten_glUniform2fv(GLint location, GLsizei count, const GLfloat *value);
void emscripten_glUniform4fv(GLint location, GLsizei count, const GLfloat *value);
// WebGL 1 takes only GL_FALSE for transpose: matrices go in column by column.
void emscripten_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                   const GLfloat *value);
}
