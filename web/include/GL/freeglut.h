// Browser layer: GLUT with the two freeglut additions the demo makes (web/layer/glut.cpp).
#pragma once

#include <GL/glut.h>
#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

void glutFullScreenToggle(void);
void glutInitErrorFunc(void (*func)(const char *fmt, va_list ap));

#ifdef __cplusplus
}
#endif
