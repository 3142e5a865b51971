// Browser layer: the GLUT 3 calls the demo makes, over the page's canvas and the browser's
// animation frames (web/layer/glut.cpp, web/layer/glut.js).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#ifdef __cplusplus
extern "C" {
#endif

// Display mode bits, ORed together for glutInitDisplayMode: GLUT_DOUBLE | GLUT_DEPTH is 2 | 16 =
// 18. The three zero values add no bit, so a test with & cannot detect them.
#define GLUT_RGB 0
#define GLUT_RGBA 0
#define GLUT_SINGLE 0
#define GLUT_DOUBLE 2
#define GLUT_DEPTH 16

// Codes for the glutSpecialFunc callback, numbered apart from characters: GLUT_KEY_LEFT is 100,
// which is also ASCII 'd', so the two callbacks cannot share one switch over keys.
#define GLUT_KEY_F1 1
#define GLUT_KEY_F2 2
#define GLUT_KEY_F3 3
#define GLUT_KEY_F4 4
#define GLUT_KEY_F5 5
#define GLUT_KEY_F6 6
#define GLUT_KEY_F7 7
#define GLUT_KEY_F8 8
#define GLUT_KEY_F9 9
#define GLUT_KEY_F10 10
#define GLUT_KEY_F11 11
#define GLUT_KEY_F12 12
#define GLUT_KEY_LEFT 100
#define GLUT_KEY_UP 101
#define GLUT_KEY_RIGHT 102
#define GLUT_KEY_DOWN 103
#define GLUT_KEY_PAGE_UP 104
#define GLUT_KEY_PAGE_DOWN 105
#define GLUT_KEY_HOME 106
#define GLUT_KEY_END 107
#define GLUT_KEY_INSERT 108

// The bitmap fonts, made at build time from X's 75 dpi fonts (web/make_fonts.py).
struct WaterBitmapFont;
// The struct is only declared here, so a program can take a font's address but not its size or
// fields. The C linkage must match the declarations in gl.cpp.
extern const struct WaterBitmapFont water_font_helvetica_10;
extern const struct WaterBitmapFont water_font_helvetica_18;
extern const struct WaterBitmapFont water_font_times_roman_24;
// The cast drops const to fit glutBitmapCharacter's void * parameter; the font itself is still
// const and must not be written through it.
#define GLUT_BITMAP_HELVETICA_10 ((void *)&water_font_helvetica_10)
#define GLUT_BITMAP_HELVETICA_18 ((void *)&water_font_helvetica_18)
#define GLUT_BITMAP_TIMES_ROMAN_24 ((void *)&water_font_times_roman_24)

void glutInit(int *argcp, char **argv);
void glutInitWindowSize(int width, int height);
void glutInitDisplayMode(unsigned int mode);
int glutCreateWindow(const char *title);
void glutDisplayFunc(void (*func)(void));
void glutReshapeFunc(void (*func)(int width, int height));
void glutKeyboardFunc(void (*func)(unsigned char key, int x, int y));
void glutSpecialFunc(void (*func)(int key, int x, int y));
void glutIdleFunc(void (*func)(void));
void glutMainLoop(void);
void glutPostRedisplay(void);
void glutSwapBuffers(void);
void glutBitmapCharacter(void *font, int character);

#ifdef __cplusplus
}
#endif
