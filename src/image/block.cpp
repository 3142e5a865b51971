// The pixel block every decoder fills: interleaving channel rows into block rows (words, or
// SSSE3 byte shuffles chosen at run time), allocating the block and its record, and the line
// for a block too large for a texture.
#include "image/block.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "image/system.h"

namespace {

// Channel rows written pixel by pixel.
template <int kZ>
void interleave(const unsigned char *const *channels, unsigned sizeX, unsigned char *out)
{
    for (unsigned x = 0; x < sizeX; x++)
        for (int z = 0; z < kZ; z++) *out++ = channels[z][x];
}

// Three channels, four pixels at a time as three little-endian words, which the compiler
// turns into three stores instead of twelve.
void interleave3Words(const unsigned char *r, const unsigned char *g, const unsigned char *b,
                      unsigned x, unsigned sizeX, unsigned char *out)
{
    for (; x + 4 <= sizeX; x += 4, out += 12) {
        const uint32_t w0 = r[x] | g[x] << 8 | b[x] << 16 | uint32_t(r[x + 1]) << 24;
        const uint32_t w1 = g[x + 1] | b[x + 1] << 8 | r[x + 2] << 16 | uint32_t(g[x + 2]) << 24;
        const uint32_t w2 = b[x + 2] | r[x + 3] << 8 | g[x + 3] << 16 | uint32_t(b[x + 3]) << 24;
        const uint32_t words[3] = {std::endian::native == std::endian::little ? w0 : __builtin_bswap32(w0),
                                   std::endian::native == std::endian::little ? w1 : __builtin_bswap32(w1),
                                   std::endian::native == std::endian::little ? w2 : __builtin_bswap32(w2)};
        memcpy(out, words, sizeof words);
    }
    for (; x < sizeX; x++, out += 3) {
        out[0] = r[x];
        out[1] = g[x];
        out[2] = b[x];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time with byte shuffles, where the processor has them: output byte k
// of 48 is channel k mod 3 of pixel k div 3.
__attribute__((target("ssse3"))) void interleave3Shuffle(const unsigned char *r,
                                                        const unsigned char *g,
                                                        const unsigned char *b, unsigned sizeX,
                                                        unsigned char *out)
{
    alignas(16) static const auto masks = [] {
        struct { signed char m[3][3][16]; } t{};  // [output vector][channel][byte]
        for (int v = 0; v < 3; v++)
            for (int c = 0; c < 3; c++)
                for (int i = 0; i < 16; i++) {
                    const int k = 16 * v + i;
                    t.m[v][c][i] = static_cast<signed char>(k % 3 == c ? k / 3 : -128);
                }
        return t;
    }();
    unsigned x = 0;
    for (; x + 16 <= sizeX; x += 16, out += 48) {
        const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + x));
        const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
        for (int v = 0; v < 3; v++) {
            const __m128i *m = reinterpret_cast<const __m128i *>(masks.m[v]);
            const __m128i o = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(vr, _mm_load_si128(m)),
                             _mm_shuffle_epi8(vg, _mm_load_si128(m + 1))),
                _mm_shuffle_epi8(vb, _mm_load_si128(m + 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * v), o);
        }
    }
    interleave3Words(r, g, b, x, sizeX, out);
}
#endif

void interleave3(const unsigned char *const *channels, unsigned sizeX, unsigned char *out)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) {
        interleave3Shuffle(channels[0], channels[1], channels[2], sizeX, out);
        return;
    }
#endif
    interleave3Words(channels[0], channels[1], channels[2], 0, sizeX, out);
}

}  // namespace

void interleaveRow(const unsigned char *const *channels, unsigned sizeZ, unsigned sizeX,
                   unsigned char *out)
{
    switch (sizeZ) {
    case 1: memcpy(out, channels[0], sizeX); break;
    case 2: interleave<2>(channels, sizeX, out); break;
    case 3: interleave3(channels, sizeX, out); break;
    default: interleave<4>(channels, sizeX, out); break;
    }
}

// The padding is skipped by the interleave, never written, and must not read as garbage. A
// large block comes from the system's layer, on huge pages where it gives them.
unsigned char *allocateBlock(size_t rows, size_t stride, size_t used)
{
    constexpr size_t kLarge = size_t(2) << 20;
    const size_t bytes = rows * stride;
    if (bytes < kLarge) return static_cast<unsigned char *>(calloc(rows, stride));
    unsigned char *block = allocateLarge(bytes);
    if (!block) return nullptr;
    if (used != stride)
        for (size_t y = 0; y < rows; y++) memset(block + y * stride + used, 0, stride - used);
    return block;
}

IMAGE *allocateImage(uint16_t type, uint16_t dim, uint16_t sizeX, uint16_t sizeY, uint16_t sizeZ)
{
    IMAGE *image = static_cast<IMAGE *>(calloc(1, sizeof(IMAGE)));
    if (!image) return nullptr;
    image->type = type;
    image->dim = dim;
    image->sizeX = sizeX;
    image->sizeY = sizeY;
    image->sizeZ = sizeZ;
    image->data = allocateBlock(sizeY, static_cast<size_t>(rowBytes(sizeX, sizeZ)), size_t{sizeX} * sizeZ);
    if (image->data) return image;
    free(image);
    return nullptr;
}

void releaseImage(IMAGE *image)
{
    if (image) free(image->data);
    free(image);
}

void tooLargeText(char *out, size_t n, uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ)
{
    snprintf(out, n,
             "image too large for a texture (%llu x %llu x %llu: %llu bytes; the mipmap builder "
             "takes less than %llu)",
             static_cast<unsigned long long>(sizeX), static_cast<unsigned long long>(sizeY),
             static_cast<unsigned long long>(sizeZ),
             static_cast<unsigned long long>(blockBytes(sizeX, sizeY, sizeZ)),
             static_cast<unsigned long long>(kTextureBlockLimit));
}
