// The GL side of the demo: fixed state and projection, the frame, and what a frame draws.
#pragma once

// Fixed GL state and the texture's mipmaps, from texture; once, with a current context.
void Init();
// GLUT reshape callback: viewport over the whole window, the frustum and the viewer.
void Reshape(int width, int height);
// GLUT display callback: surface of layer current, overlay, swap, frame count.
void Draw();

// One vertex of the surface for grid point (a, b) of layer current: grey level, texture
// coordinates displaced by the slope toward the next neighbours, and position.
// a in 1..58, b in 1..59.
struct SurfaceVertex {
    double g, s, t;
    double x, y, z;
};
SurfaceVertex surface_vertex(int a, int b);

// Frames drawn so far, and the frame-rate text they show.
int frames_drawn();
const char *frame_rate_text();
