// Height field of the pond: three layers of 60 x 60 heights, the wave step and the damping.
#pragma once

constexpr int kGrid = 60;
constexpr int kLayers = 3;
// Each damping divides every height of a layer by this; the idle step damps two layers.
constexpr double kDamping = 1.005;

// water[x][y][layer]; the layer index varies fastest. All zero at start; the program never
// clears it (the tests do, through clear_water).
extern double water[kGrid][kGrid][kLayers];
// Layer shown and disturbed between idle steps; the oldest layer of the next wave step.
// 0 at start; only the idle step moves it, by one modulo 3.
extern int current;

// The pond as it starts: every height zero, layer 0 current.
void clear_water();

// Adds height to the (w + 1) x (h + 1) cells from (x, y) of one layer; indices wrap modulo 60.
void draw_box(int x, int y, int w, int h, double height, int layer);
// Divides every height of one layer, border included, by kDamping.
void calm_water(int layer);
// One wave step: writes the interior of layer current + 2 from layers current + 1 and current.
void calculate_water();
// The idle step's water work in one pass: exactly calculate_water(), then calm_water of
// layer current + 1, then of layer current + 2, to the last bit.
void step_water();
