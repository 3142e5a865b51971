// The flat overlay: frame-rate text, credit line and the translucent help panel, drawn in
// a 640 x 480 pixel space over whatever the surface left.
#include "render/overlay.h"

#include <GL/glut.h>
#include <cstdio>
#include <cstring>
#include <time.h>

#include "sim/demo.h"

namespace {

double raw_monotonic()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Taken while the program's statics are set up, which is when the process starts.
const double process_start = raw_monotonic();

}  // namespace

std::span<const HelpLine> help_lines;

double monotonic_seconds() { return raw_monotonic() - process_start; }
double (*overlay_clock)() = monotonic_seconds;

// Wall-clock time, not processor time: the time spent waiting for the display is part of
// every frame the window shows.
float gettime()
{
    static double told = 0.0;
    const double tnew = overlay_clock();
    const double ris = tnew - told;
    told = tnew;
    return static_cast<float>(ris);
}

void update_frame_rate(int count, char *frbuf, unsigned size)
{
    if (count % 50 != 0) return;
    const float fr = gettime();
    snprintf(frbuf, size, "Frame rate: %.2f", static_cast<double>(50.0f / fr));
}

void printstring(void *font, const char *string)
{
    const size_t len = strlen(string);
    for (size_t i = 0; i < len; i++) glutBitmapCharacter(font, static_cast<unsigned char>(string[i]));
}

void printhelp()
{
    // Half-transparent black: halves the brightness of the scene beneath.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glRecti(40, 40, 600, 440);

    glColor3f(1.0f, 0.0f, 0.0f);
    constexpr int kTitleY = 420, kRowHeight = 30;
    glRasterPos2i(300, kTitleY);
    printstring(GLUT_BITMAP_TIMES_ROMAN_24, "Help");
    for (const HelpLine &line : help_lines) {
        glRasterPos2i(60, kTitleY - kRowHeight * line.row);
        printstring(GLUT_BITMAP_TIMES_ROMAN_24, line.text);
    }
    glDisable(GL_BLEND);
}

// Drawn with the depth test off so the surface never hides it; the test is on again for the
// next frame's surface. Integer coordinates fall on pixel centres of a 640 x 480 viewport.
void overlay_pass(const char *frbuf)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-0.5, 639.5, -0.5, 479.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // Raster positions take the current colour: the texts are red.
    glColor3f(1.0f, 0.0f, 0.0f);
    glRasterPos2i(10, 10);
    printstring(GLUT_BITMAP_HELVETICA_18, frbuf);
    glRasterPos2i(10, 466);
    printstring(GLUT_BITMAP_HELVETICA_10, "water - ripples on a textured height field");
    if (help) printhelp();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
}
