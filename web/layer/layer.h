// Browser layer: what its GL, GLU and GLUT parts share (the WebGL set-up, the pending draws,
// the bitmap glyphs) and the layout of the fonts web/make_fonts.py generates.
#pragma once

#include <GL/gl.h>

// One glyph as glBitmap takes it: rows bottom first, each row (width + 7) / 8 bytes, the
// leftmost pixel in the high bit. The raster position marks the origin; the glyph's lower
// left pixel lies xorig to its left and yorig below it, and it advances the raster by advance.
struct WaterGlyph {
    short width, height, xorig, yorig, advance;
    const unsigned char *bits;  // nullptr: no glyph for this code
};

struct WaterBitmapFont {
    const char *name;  // the X font it was made from
    WaterGlyph glyphs[256];
};

// Sets up the layer's WebGL objects once the context is current. False, with a line on the
// browser's console, if WebGL refuses them.
bool water_gl_start();
// Draws what immediate mode and the bitmaps have queued (before a state change).
void water_gl_flush();
// The frame's end (the buffer swap): draws what is queued and starts the next frame's vertices.
void water_gl_frame_end();
// The drawing buffer's pixels per window pixel (the screen's pixel ratio): the program's
// viewport, raster positions and bitmaps are in window pixels, WebGL's viewport in the
// buffer's, so a glyph's pixel is drawn as a block of ratio x ratio.
void water_gl_pixel_scale(float x, float y);
// Draws one glyph at the raster position, in the raster colour, and advances the raster.
void water_gl_bitmap(const WaterGlyph &glyph);
// Every line the layer writes to the browser's console starts with this, and only the layer's
// do: a call or mode it does not honour, said once per distinct text (water_warn_once). A
// normal run of the program says nothing of the kind; the page's tests look for the prefix.
#define WATER_LAYER_PREFIX "water's web layer: "
// The browser's console, once per distinct text, after WATER_LAYER_PREFIX.
void water_warn_once(const char *text);
