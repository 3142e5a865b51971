// The SGI decoder's rows: one row of one channel read as stored or decoded from its
// run-length packets, and the rows of every channel interleaved into the pixel block.
#include <cstring>

#include "image/block.h"
#include "image/sgi.h"

namespace {

// Sixteen copies of each byte value, the source of a short run packet.
struct RepeatedBytes {
    unsigned char rows[256][kShortPacket];
    constexpr RepeatedBytes() : rows{}
    {
        for (int v = 0; v < 256; v++)
            for (size_t i = 0; i < kShortPacket; i++) rows[v][i] = static_cast<unsigned char>(v);
    }
};
constexpr RepeatedBytes kRepeated;

// A row whose bytes stop in a control value or in the samples a packet promises.
[[noreturn]] void endsInsidePacket(const Image *image, int y, int z)
{
    badRow(image, y, z, "ends inside a packet");
}

// Decodes one encoded row of n bytes into sizeX samples. A packet is a control value whose
// low 7 bits count samples: high bit set, that many samples follow; clear, the one sample
// that follows repeats. A count of 0 ends the row and leaves the rest of it 0. A row may
// also end with its bytes once it has all its samples. For 16-bit samples the control
// values and samples are 16 bits wide and each sample keeps its high byte.
// Every packet passes the same checks, on its samples and on its bytes, before either copy
// below writes a byte.
template <int kBytes>
void decodeRow(Image *image, const unsigned char *in, size_t n, unsigned char *out, int y, int z)
{
    const unsigned char *const inEnd = in + n;
    unsigned char *const outStart = out, *const outEnd = out + image->sizeX;
    const int hi = kBytes == 2 ? image->highByte : 0;
    const int lo = kBytes == 2 ? 1 - hi : 0;
    for (;;) {
        if (inEnd - in < kBytes) {
            if (in == inEnd && out == outEnd) return;
            if (in == inEnd)
                badRow(image, y, z, "ends after %lld of %u samples",
                       static_cast<long long>(out - outStart), image->sizeX);
            endsInsidePacket(image, y, z);
        }
        const unsigned control = kBytes == 1 ? in[0] : (in[hi] << 8 | in[lo]);
        in += kBytes;
        const size_t count = control & 0x7F;
        if (count == 0) {
            memset(out, 0, static_cast<size_t>(outEnd - out));
            return;
        }
        if (count > static_cast<size_t>(outEnd - out))
            badRow(image, y, z, "decodes to more than %u samples", image->sizeX);
        // The packet's bytes after its control value: count samples for a literal, one for a
        // run. Selected by mask, not by a branch, which would mispredict on most packets.
        const uintptr_t literal = 0 - static_cast<uintptr_t>((control >> 7) & 1);
        const size_t takes = ((count & literal) | (1 & ~literal)) * kBytes;
        if (takes > static_cast<size_t>(inEnd - in)) endsInsidePacket(image, y, z);

        if (kBytes == 1 && count <= kShortPacket) {
            // A short packet of either kind in one 16-byte copy, without a branch on the
            // kind: from the literal bytes, or from a row of the repeated byte. The copy may
            // run past the packet into bytes a later packet writes, or into the buffers'
            // slack past the row.
            const uintptr_t from = (reinterpret_cast<uintptr_t>(in) & literal) |
                                   (reinterpret_cast<uintptr_t>(kRepeated.rows[in[0]]) & ~literal);
            memcpy(out, reinterpret_cast<const unsigned char *>(from), kShortPacket);
        } else if (literal && kBytes == 1) {
            memcpy(out, in, count);
        } else if (literal) {
            for (size_t i = 0; i < count; i++) out[i] = in[2 * i + hi];
        } else {
            memset(out, in[hi], count);
        }
        in += takes;
        out += count;
    }
}

// Row y of channel z, sizeX bytes, into buf (never tmp[0], which holds the encoded bytes).
void ImageGetRow(Image *image, unsigned char *buf, int y, int z)
{
    const uint64_t sizeX = image->sizeX;
    if ((image->type >> 8) == 1) {
        const uint64_t e = static_cast<uint64_t>(y) + static_cast<uint64_t>(z) * image->sizeY;
        // The encoded bytes are decoded where they were read: in a window of the file, or in
        // tmp[0] when the row is longer than a window.
        const size_t n = image->rowSize[e];
        const unsigned char *encoded = readView(image, image->rowStart[e], n, image->tmp[0]);
        if (image->bytesPerSample == 1)
            decodeRow<1>(image, encoded, n, buf, y, z);
        else
            decodeRow<2>(image, encoded, n, buf, y, z);
        return;
    }
    const uint64_t row = static_cast<uint64_t>(y) + static_cast<uint64_t>(z) * image->sizeY;
    if (image->bytesPerSample == 1) {
        readAt(image, kHeaderBytes + row * sizeX, sizeX, buf);
        return;
    }
    unsigned char *wide = image->tmp[0];
    readAt(image, kHeaderBytes + row * sizeX * 2, sizeX * 2, wide);
    const int hi = image->highByte;
    for (uint64_t x = 0; x < sizeX; x++) buf[x] = wide[2 * x + hi];
}

}  // namespace

void ImageGetRawData(Image *image, unsigned char *data)
{
    const unsigned sizeX = image->sizeX, sizeZ = image->sizeZ;
    const size_t stride = static_cast<size_t>(rowBytes(sizeX, sizeZ));
    for (unsigned y = 0; y < image->sizeY; y++) {
        for (unsigned z = 0; z < sizeZ; z++)
            ImageGetRow(image, image->tmp[z + 1], static_cast<int>(y), static_cast<int>(z));
        // The padding at the end of each row is skipped, never written.
        interleaveRow(image->tmp + 1, sizeZ, sizeX, data + y * stride);
    }
}
