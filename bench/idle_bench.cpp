// The idle step against its floor: one pass over the same field doing only the 2 x 3600
// divisions by kDamping that the two dampings must do.
#include <benchmark/benchmark.h>

#include <cstring>

#include "sim/demo.h"
#include "sim/idle.h"
#include "sim/water.h"

namespace {

// A rippled field to start every run from: the circular focus runs for a few turns, so
// that heights are non-zero over most of the grid.
double start_field[kGrid][kGrid][kLayers];
int start_current;

void make_start_field()
{
    static bool made = false;
    if (made) return;
    made = true;
    anim_circle = 1;
    for (int n = 0; n < 400; n++) idle_step();
    anim_circle = 0;
    memcpy(start_field, water, sizeof water);
    start_current = current;
}

void restore_field()
{
    memcpy(water, start_field, sizeof water);
    current = start_current;
}

// The field decays by about kDamping per step; it is put back every 1024 steps, long before
// any height nears the subnormal range, where every division would slow down.
constexpr unsigned kRestoreEvery = 1024;

// Only the divisions: the two layers that an idle step damps, in one pass over the cells,
// two cells per packed division (the widest the build's baseline instruction set has, and
// what the compiler makes of a plain damping loop).
typedef double Pair __attribute__((vector_size(16)));

__attribute__((noinline)) void damping_floor(int c)
{
    const int a = (c + 1) % kLayers, b = (c + 2) % kLayers;
    const Pair divisor = {kDamping, kDamping};
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j += 2) {
            Pair p = {water[i][j][a], water[i][j + 1][a]};
            Pair q = {water[i][j][b], water[i][j + 1][b]};
            p = p / divisor;
            q = q / divisor;
            water[i][j][a] = p[0];
            water[i][j + 1][a] = p[1];
            water[i][j][b] = q[0];
            water[i][j + 1][b] = q[1];
        }
}

void run_steps(benchmark::State &state, int circle)
{
    make_start_field();
    restore_field();
    anim_circle = circle;
    unsigned n = 0;
    for (auto _ : state) {
        idle_step();
        benchmark::ClobberMemory();
        if (++n % kRestoreEvery == 0) restore_field();
    }
    anim_circle = 0;
}

void BM_IdleStep(benchmark::State &state) { run_steps(state, 0); }
void BM_IdleStepCircle(benchmark::State &state) { run_steps(state, 1); }

void BM_DampingFloor(benchmark::State &state)
{
    make_start_field();
    restore_field();
    unsigned n = 0;
    int c = current;
    for (auto _ : state) {
        damping_floor(c);
        c = (c + 1) % kLayers;
        benchmark::ClobberMemory();
        if (++n % kRestoreEvery == 0) restore_field();
    }
}

}  // namespace

BENCHMARK(BM_IdleStep);
BENCHMARK(BM_IdleStepCircle);
BENCHMARK(BM_DampingFloor);

BENCHMARK_MAIN();
