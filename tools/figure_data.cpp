// The data behind docs/how-it-works.md, computed by the simulation, the mesh and the reader
// themselves and written as CSV on standard output, one table per mode.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "sim/demo.h"
#include "image/image.h"
#include "render/render.h"
#include "sim/idle.h"
#include "sim/water.h"

namespace {

// The drop of the ripple figures: the box an arrow key drops, with its corner at (27, 27) so
// that it covers cells 27..32 in the middle of the pond, and the row drawn through it.
constexpr int kDropCorner = 27;
constexpr int kRow = 30;
constexpr int kDampingSteps = 2000;

void drop()
{
    reset_demo();
    draw_box(kDropCorner, kDropCorner, 5, 5, 0.02, current);
}

// The step without its damping: the bare wave step and the rotation of current.
void undamped_step()
{
    calculate_water();
    current = (current + 1) % kLayers;
}

// Largest |height| of the layer drawn now, current.
double largest_height()
{
    double m = 0.0;
    for (auto &column : water)
        for (auto &cell : column) m = std::fmax(m, std::fabs(cell[current]));
    return m;
}

// The heights of the drawn layer along row kRow after 0, 5, 10, 20 and 40 idle steps.
void ripple()
{
    const int wanted[] = {0, 5, 10, 20, 40};
    double rows[std::size(wanted)][kGrid];
    drop();
    int steps = 0;
    for (size_t k = 0; k < std::size(wanted); k++) {
        for (; steps < wanted[k]; steps++) idle_step();
        for (int i = 0; i < kGrid; i++) rows[k][i] = water[i][kRow][current];
    }
    std::printf("cell");
    for (int w : wanted) std::printf(",after_%d", w);
    std::printf("\n");
    for (int i = 0; i < kGrid; i++) {
        std::printf("%d", i);
        for (size_t k = 0; k < std::size(wanted); k++) std::printf(",%.9g", rows[k][i]);
        std::printf("\n");
    }
}

// The largest height of the drop step by step, damped (the idle step) and undamped.
struct Decay {
    std::vector<double> damped, undamped;
};

Decay decay()
{
    Decay d;
    double saved[kGrid][kGrid][kLayers];
    drop();
    std::memcpy(saved, water, sizeof water);
    for (int n = 0; n <= kDampingSteps; n++) {
        d.damped.push_back(largest_height());
        idle_step();
    }
    std::memcpy(water, saved, sizeof water);
    current = 0;
    for (int n = 0; n <= kDampingSteps; n++) {
        d.undamped.push_back(largest_height());
        undamped_step();
    }
    return d;
}

void damping()
{
    const Decay d = decay();
    std::printf("step,largest_damped,largest_undamped\n");
    for (int n = 0; n <= kDampingSteps; n++)
        std::printf("%d,%.9g,%.9g\n", n, d.damped[n], d.undamped[n]);
}

// The first step after which the damped wave is at most half the undamped one.
int halving_steps(const Decay &d)
{
    for (int n = 1; n <= kDampingSteps; n++)
        if (d.undamped[n] > 0.0 && d.damped[n] <= 0.5 * d.undamped[n]) return n;
    return -1;
}

// The circular focus over one turn, as the idle step drops it: the box of each step is what
// the step added to layer current, which the wave step only reads.
struct Turn {
    std::vector<int> x, y;        // corner of each step's box
    int touched[kGrid][kGrid]{};  // boxes covering each cell
};

Turn focus_turn()
{
    Turn turn;
    reset_demo();
    anim_circle = 1;
    while (ang_circle < 2 * std::numbers::pi) {
        std::memset(water, 0, sizeof water);
        const int layer = current;
        idle_step();
        int x = kGrid, y = kGrid;
        for (int i = 0; i < kGrid; i++)
            for (int j = 0; j < kGrid; j++)
                if (water[i][j][layer] != 0.0) {
                    turn.touched[i][j]++;
                    x = std::min(x, i);
                    y = std::min(y, j);
                }
        turn.x.push_back(x);
        turn.y.push_back(y);
    }
    anim_circle = 0;
    return turn;
}

void focus()
{
    const Turn turn = focus_turn();
    // n: the step of a corner, the number of boxes covering a cell.
    std::printf("kind,x,y,n\n");
    for (size_t k = 0; k < turn.x.size(); k++)
        std::printf("corner,%d,%d,%zu\n", turn.x[k], turn.y[k], k);
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++)
            if (turn.touched[i][j]) std::printf("cell,%d,%d,%d\n", i, j, turn.touched[i][j]);
}

// The vertices of the mesh around the grid point whose texture shift along the first index
// is largest, 20 steps after the drop: a 4 x 4 patch of points with their heights and
// shifted texture coordinates, from the mesh's own surface_vertex.
void cell()
{
    drop();
    for (int n = 0; n < 20; n++) idle_step();
    int best_a = 1, best_b = 1;
    double best = -1.0;
    for (int a = 2; a < kGrid - 3; a++)
        for (int b = 2; b < kGrid - 3; b++) {
            const SurfaceVertex v = surface_vertex(a, b);
            const double shift = std::fabs(v.s - a / 60.0);
            if (shift > best) best = shift, best_a = a, best_b = b;
        }
    std::printf("a,b,height,s,t,grey\n");
    for (int a = best_a - 1; a <= best_a + 2; a++)
        for (int b = best_b - 1; b <= best_b + 2; b++) {
            const SurfaceVertex v = surface_vertex(a, b);
            std::printf("%d,%d,%.9g,%.9g,%.9g,%.9g\n", a, b, v.y, v.s, v.t, v.g);
        }
}

// The samples of an SGI file as the program's reader decodes them.
void sgi(const char *path)
{
    IMAGE *image = ImageLoad(path);
    const size_t stride = 4 * ((static_cast<size_t>(image->sizeX) * image->sizeZ + 3) / 4);
    std::printf("row,column,channel,value\n");
    for (unsigned y = 0; y < image->sizeY; y++)
        for (unsigned x = 0; x < image->sizeX; x++)
            for (unsigned z = 0; z < image->sizeZ; z++)
                std::printf("%u,%u,%u,%u\n", y, x, z,
                            image->data[y * stride + x * image->sizeZ + z]);
    std::free(image->data);
    std::free(image);
}

// The coefficients of the wave step, read off unit heights: next = a * (sum of the four
// neighbours of the middle layer) + b * (middle) + e * (oldest).
struct Scheme {
    double a, b, e;
};

Scheme scheme()
{
    Scheme s;
    reset_demo();
    const int middle = (current + 1) % kLayers, next = (current + 2) % kLayers;
    water[30][30][middle] = 1.0;
    calculate_water();
    s.a = water[31][30][next];
    s.b = water[30][30][next];
    reset_demo();
    water[30][30][current] = 1.0;
    calculate_water();
    s.e = water[30][30][next];
    reset_demo();
    return s;
}

// The numbers the page quotes, each as the page shows it.
void numbers()
{
    const Scheme s = scheme();
    // Leapfrog for u_tt = c^2 (u_xx + u_yy) has a = (c dt/dx)^2, b = 2 - 4a and e = -1.
    if (s.e != -1.0 || s.b != 2.0 - 4.0 * s.a) {
        std::fprintf(stderr, "figure_data: the wave step (a %g, b %g, e %g) is not a leapfrog step "
                             "of the wave equation\n", s.a, s.b, s.e);
        std::exit(1);
    }
    reset_demo();
    water[0][0][0] = 1.0;
    calm_water(0);
    const double divisor = 1.0 / water[0][0][0];

    const Turn turn = focus_turn();
    double radius = 0.0;
    int lowest = kGrid, highest = 0, cells = 0;
    for (size_t k = 0; k < turn.x.size(); k++) {
        radius = std::max(radius, std::hypot(turn.x[k] - 30.0, turn.y[k] - 30.0));
        lowest = std::min({lowest, turn.x[k], turn.y[k]});
        highest = std::max({highest, turn.x[k], turn.y[k]});
    }
    for (auto &column : turn.touched)
        for (int t : column) cells += t != 0;

    // How deep the water under the drop sinks, and when: its lowest height drawn.
    double lowest_height = 0.0;
    int lowest_step = 0;
    drop();
    for (int n = 0; n <= 40; n++, idle_step())
        for (auto &column : water)
            for (auto &cell : column)
                if (cell[current] < lowest_height) lowest_height = cell[current], lowest_step = n;

    std::printf("name,value\n");
    std::printf("neighbour_weight,%g\n", s.a);
    std::printf("centre_weight,%g\n", s.b);
    std::printf("oldest_weight,%g\n", s.e);
    std::printf("courant,%.4f\n", std::sqrt(s.a));
    std::printf("stability_limit,%.4f\n", 1.0 / std::sqrt(2.0));
    std::printf("divisor,%g\n", divisor);
    std::printf("halving_steps,%d\n", halving_steps(decay()));
    std::printf("halving_closed_form,%.2f\n", std::log(2.0) / std::log(divisor));
    std::printf("drop_lowest,%.3f\n", lowest_height);
    std::printf("drop_lowest_step,%d\n", lowest_step);
    std::printf("focus_radius,%g\n", radius);
    std::printf("focus_steps_per_turn,%zu\n", turn.x.size());
    std::printf("focus_corner_lowest,%d\n", lowest);
    std::printf("focus_corner_highest,%d\n", highest);
    std::printf("focus_cells,%d\n", cells);
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ripple" && argc == 2) ripple();
    else if (mode == "damping" && argc == 2) damping();
    else if (mode == "focus" && argc == 2) focus();
    else if (mode == "cell" && argc == 2) cell();
    else if (mode == "numbers" && argc == 2) numbers();
    else if (mode == "sgi" && argc == 3) sgi(argv[2]);
    else {
        std::fprintf(stderr, "Usage: %s ripple | damping | focus | cell | numbers | sgi FILE\n",
                     argv[0]);
        return 2;
    }
    return 0;
}
