// rand and srand with the desktop C library's sequence, for the C libraries that have another.
// Platform:     the browser (Emscripten's musl, whose sequence starts at 0: the first random
//               drop would have no height) and Windows (mingw-w64's msvcrt, whose rand stops
//               at 32767: every random drop would fall on cell (0, 0), one cell of no height).
// Provides:     GNU libc's additive feedback generator of degree 31, unseeded as after
//               srand(1), so that the a key's random drops fall where the desktop's do.
// Limits:       the sequence only: values from 0 to 2^31 - 1, whatever the C library's
//               header says of RAND_MAX (32767 on Windows; the program divides by 2^31).
// Dependencies: none.
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kDegree = 31;
constexpr int kSeparation = 3;

struct Generator {
    uint32_t state[kDegree];
    int front, rear;  // the two taps into state
};

Generator seeded(unsigned seed)
{
    Generator g;
    // The table is filled by the "minimal standard" generator x' = 16807 x mod (2^31 - 1),
    // in Schrage's form, from the seed (0 taken as 1), then stirred by 310 steps.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    g.state[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < kDegree; i++) {
        const int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        g.state[i] = static_cast<uint32_t>(word);
    }
    g.front = kSeparation;
    g.rear = 0;
    return g;
}

int step(Generator &g)
{
    const uint32_t value = g.state[g.front] += g.state[g.rear];
    g.front = (g.front + 1) % kDegree;
    g.rear = (g.rear + 1) % kDegree;
    return static_cast<int>(value >> 1);
}

Generator stirred(unsigned seed)
{
    Generator g = seeded(seed);
    for (int i = 0; i < 10 * kDegree; i++) step(g);
    return g;
}

Generator generator = stirred(1);

}  // namespace

extern "C" {

int rand(void) { return step(generator); }
void srand(unsigned seed) { generator = stirred(seed); }

}  // extern "C"
