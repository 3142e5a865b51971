// Height field of the pond: three layers, the disturbances, the wave step and the damping.
#include "sim/water.h"

double water[kGrid][kGrid][kLayers];
int current = 0;

void draw_box(int x, int y, int w, int h, double height, int layer)
{
    for (int j = y; j <= y + h; j++)
        for (int i = x; i <= x + w; i++)
            water[i % kGrid][j % kGrid][layer] += height;
}

// A division, not a multiplication by the reciprocal: the heights must come out exactly
// as h / 1.005.
void calm_water(int layer)
{
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++)
            water[i][j][layer] = water[i][j][layer] / 1.005;
}

// Leapfrog step of the 2-D wave equation with (c dt / dx)^2 = 1/2, where the centre's own
// term of the middle layer cancels:  next = (sum of 4 neighbours of middle) / 2 - oldest.
// Only interior cells are written, so the border is a fixed edge. The layer written is
// neither layer read, so no copy is needed.
void calculate_water()
{
    const int first = current;
    const int second = (current + 1) % kLayers;
    const int last = (current + 2) % kLayers;
    for (int i = 1; i < kGrid - 1; i++)
        for (int j = 1; j < kGrid - 1; j++)
            water[i][j][last] = (water[i - 1][j][second] + water[i + 1][j][second] +
                                 water[i][j - 1][second] + water[i][j + 1][second]) * 0.5 -
                                water[i][j][first];
}
