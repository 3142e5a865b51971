// Height field of the pond: three layers, the disturbances, the wave step and the damping.
#include "sim/water.h"

#include <cstring>

// Both start at zero, as all static storage does, and clear_water() brings them back there.
double water[kGrid][kGrid][kLayers];
int current;

void clear_water()
{
    std::memset(water, 0, sizeof water);
    current = 0;
}

void draw_box(int x, int y, int w, int h, double height, int layer)
{
    for (int j = y; j <= y + h; j++)
        for (int i = x; i <= x + w; i++)
            water[i % kGrid][j % kGrid][layer] += height;
}

// A division, not a multiplication by the reciprocal: the heights must come out exactly
// as h / kDamping.
void calm_water(int layer)
{
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++)
            water[i][j][layer] = water[i][j][layer] / kDamping;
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

// The dampings are bound by the divider; doing the wave arithmetic in the same pass lets it
// run while the divisions are in flight, two cells to a packed division. Order keeps the
// results bit for bit: a cell of the newest layer is damped as it is written, and row i - 1
// of the middle layer is damped just after row i of the newest layer, the last row that
// reads it.
void step_water()
{
    using Pair = double __attribute__((vector_size(16)));
    const Pair damping = {kDamping, kDamping};
    const int first = current;
    const int second = (current + 1) % kLayers;
    const int last = (current + 2) % kLayers;
    constexpr int kEdge = kGrid - 1;
    static_assert((kGrid - 2) % 2 == 0, "the interior cells of a row go in pairs");

    for (int j = 0; j < kGrid; j++) water[0][j][last] = water[0][j][last] / kDamping;
    for (int i = 1; i < kEdge; i++) {
        water[i][0][last] = water[i][0][last] / kDamping;
        water[i][kEdge][last] = water[i][kEdge][last] / kDamping;
        for (int j = 1; j < kEdge; j += 2) {
            Pair next = {(water[i - 1][j][second] + water[i + 1][j][second] +
                          water[i][j - 1][second] + water[i][j + 1][second]) * 0.5 -
                             water[i][j][first],
                         (water[i - 1][j + 1][second] + water[i + 1][j + 1][second] +
                          water[i][j][second] + water[i][j + 2][second]) * 0.5 -
                             water[i][j + 1][first]};
            next = next / damping;
            water[i][j][last] = next[0];
            water[i][j + 1][last] = next[1];
            Pair above = {water[i - 1][j][second], water[i - 1][j + 1][second]};
            above = above / damping;
            water[i - 1][j][second] = above[0];
            water[i - 1][j + 1][second] = above[1];
        }
        water[i - 1][0][second] = water[i - 1][0][second] / kDamping;
        water[i - 1][kEdge][second] = water[i - 1][kEdge][second] / kDamping;
    }
    for (int j = 0; j < kGrid; j++) {
        water[kEdge - 1][j][second] = water[kEdge - 1][j][second] / kDamping;
        water[kEdge][j][second] = water[kEdge][j][second] / kDamping;
        water[kEdge][j][last] = water[kEdge][j][last] / kDamping;
    }
}
