// Long run of the simulation: a million idle steps under random drops, arrow-key drops and the
// circular focus; the heights stay finite and bounded, the amplitude does not grow, and
// nothing in the step or the key handling allocates.
#include <GL/glut.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include <gtest/gtest.h>

#include "app/app.h"
#include "sim/demo.h"
#include "sim/idle.h"
#include "sim/water.h"

// Allocation counting. The test links with -Wl,--wrap for malloc, calloc and realloc, so every
// call from the project's static libraries comes here; operator new is replaced for the whole
// process, which covers what the standard library allocates on their behalf.
namespace {
bool g_counting = false;
long g_allocations = 0;

void count()
{
    if (g_counting) g_allocations++;
}
}  // namespace

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t n, size_t size);
void *__real_realloc(void *p, size_t size);
void *__wrap_malloc(size_t size)
{
    count();
    return __real_malloc(size);
}
void *__wrap_calloc(size_t n, size_t size)
{
    count();
    return __real_calloc(n, size);
}
void *__wrap_realloc(void *p, size_t size)
{
    count();
    return __real_realloc(p, size);
}
}

void *operator new(size_t size)
{
    count();
    if (void *p = __real_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }

namespace {

// How a bound on the heights follows from the step, with d = 1 / 1.005.
//
// Let r(n) be the interior of the layer of moment n as the wave step writes it. That layer is
// damped once before it is the middle layer of the next step and twice before it is the oldest,
// so the step reads d r(n) and d^2 r(n-1):
//     r(n+1) = d S r(n) - d^2 r(n-1) + g(n+1),
// with S the half sum of the four neighbours and g what the drops add: minus the boxes dropped
// into the oldest layer, plus half the raised border cells of the middle layer next to the
// interior. With r(n) = d^n s(n) this is the undamped leapfrog s(n+1) = S s(n) - s(n-1): the
// damping takes exactly a factor d per step off every mode. An impulse g gives, j steps later,
// d^j U_j(S/2) g (U_j: Chebyshev polynomial of the second kind). S is symmetric with
// eigenvalues cos(p pi/59) + cos(q pi/59), p, q in 1..58, so S/2 = cos(theta) with
// sin(theta) >= sin(pi/59) and ||U_j(S/2)|| <= 1 / sin(pi/59) in the 2-norm. Summing the
// impulses of all steps:
//     max |height| <= ||r||_2 <= G_max / ((1 - d) sin(pi/59)) = G_max * 201 * 18.8,
// where G_max bounds ||g||_2 of one step. Damping wins because the geometric sum converges.
//
// Per step this test drops at most one random box (at most 10 x 10 cells of under 0.1: 2-norm
// 1.0), one arrow box (6 x 6 of 0.02: 0.12) and the circular focus (0.12). Border cells are
// never rewritten by the wave step: a layer's border gains at most one step's drops on it
// (at most 40 cells of a random box, 24 of an arrow box: 2-norm 0.73) while it is the current
// layer, once every three steps, and is damped by d^2 in those three steps, so its 2-norm stays
// below 0.73 / (1 - d^2); each interior cell has at most two border neighbours and each border
// cell at most one interior one, so they add at most sqrt(2)/2 of that to ||g||. The bound is
// far above what the drops reach in practice (a resonant worst case the random drops never
// sustain); the growth check below is the sharp one.
constexpr double kD = 1.0 / 1.005;
const double kInteriorDrops = 0.1 * 10.0 + 0.02 * 6.0 + 0.02 * 6.0;
const double kBorder = (0.1 * std::sqrt(40.0) + 0.02 * std::sqrt(24.0)) / (1.0 - kD * kD);
const double kBound = (kInteriorDrops + std::sqrt(2.0) / 2.0 * kBorder) /
                          ((1.0 - kD) * std::sin(M_PI / 59.0)) +
                      kBorder + 0.14;

constexpr int kArrows[] = {GLUT_KEY_LEFT, GLUT_KEY_RIGHT, GLUT_KEY_UP, GLUT_KEY_DOWN};

// A million steps take seconds optimised but minutes under AddressSanitizer, whose build runs
// a tenth of them; WATER_SOAK_STEPS sets the count for either (scripts/soak runs a million).
long steps_from_environment()
{
#ifdef __SANITIZE_ADDRESS__
    long steps = 100000;
#else
    long steps = 1000000;
#endif
    if (const char *text = getenv("WATER_SOAK_STEPS")) steps = atol(text);
    return std::max(steps, 10000L);
}

// The largest magnitude in the field, or NaN if any height is NaN. Written so that the
// compiler vectorises it: it runs once a step.
double largest_height()
{
    const double *h = &water[0][0][0];
    double largest = 0.0, nan = 0.0;
    for (size_t k = 0; k < sizeof water / sizeof *h; k++) {
        const double a = std::fabs(h[k]);
        largest = a > largest ? a : largest;
        nan += h[k] - h[k];  // 0 for finite heights, NaN otherwise
    }
    return largest + nan;
}

TEST(IdleSoak, HeightsStayFiniteBoundedAndStationaryWithoutAllocating)
{
    reset_demo();
    anim_circle = 1;
    // Which events each step gets; fixed seed, so a failure repeats.
    std::minstd_rand events(20240611);

    const long steps = steps_from_environment();
    // Largest height in a window after the first response has built up, and in the last one:
    // a damped field under steady random drops is stationary, so the last window's peak is of
    // the same size; a field the drops outrun keeps growing (an undamped one by sqrt of the
    // steps at least, resonantly by the steps).
    const long early_begin = steps / 10, early_end = 2 * steps / 10, late_begin = steps - steps / 10;
    double overall = 0.0, early = 0.0, late = 0.0;
    long random_drops = 0, arrow_drops = 0, first_bad = -1;

    g_allocations = 0;
    g_counting = true;
    for (long n = 0; n < steps; n++) {
        const unsigned roll = events();
        if (roll & 1) {
            key_action((roll & 2) ? 'a' : 'A');
            random_drops++;
        }
        if (roll & 4) {
            special_key_action(kArrows[(roll >> 3) & 3]);
            arrow_drops++;
        }
        idle_step();
        const double largest = largest_height();
        // !(x <= bound) is also true for NaN.
        if (!(largest <= kBound) && first_bad < 0) first_bad = n;
        overall = std::max(overall, largest);
        if (n >= early_begin && n < early_end) early = std::max(early, largest);
        if (n >= late_begin) late = std::max(late, largest);
    }
    g_counting = false;

    printf("%ld steps, %ld random drops, %ld arrow drops; largest height %.4g (bound %.4g), "
           "early peak %.4g, late peak %.4g; %ld allocations\n",
           steps, random_drops, arrow_drops, overall, kBound, early, late, g_allocations);
    EXPECT_EQ(first_bad, -1) << "a height left the bound or stopped being finite at step " << first_bad;
    EXPECT_TRUE(std::isfinite(overall));
    EXPECT_LE(late, 2.0 * early) << "the amplitude grows: damping loses to the drops";
    EXPECT_GT(early, 0.0);
    EXPECT_EQ(g_allocations, 0);
}

// The counting hook itself: an allocation from the project's code path would be seen.
TEST(IdleSoak, CountingHookSeesAllocations)
{
    g_allocations = 0;
    g_counting = true;
    // Through volatile pointers, so that the compiler cannot drop the pairs.
    void *volatile p = malloc(16);
    int *volatile q = new int(1);
    g_counting = false;
    free(p);
    delete q;
    EXPECT_EQ(g_allocations, 2);
}

}  // namespace
