// The loaded image and its pixel block, whichever decoder fills it: the IMAGE record, the
// padded row, the block's size and the texture's limits on it, interleaving channel rows into
// block rows, and allocating and releasing the whole.
#pragma once

#include <cstddef>
#include <cstdint>

// A loaded image: sizeZ channels interleaved per pixel, rows bottom first (an SGI file's
// row 0 first) and each row padded to whole 4-byte words (rowBytes). Never released by the
// program.
struct IMAGE {
    uint16_t imagic;  // the file's first two bytes in host order, as read
    uint16_t type;
    uint16_t dim;
    uint16_t sizeX;   // pixels per row
    uint16_t sizeY;   // rows
    uint16_t sizeZ;   // channels, and bytes per pixel in data
    char name[128];   // not filled
    unsigned char *data;  // sizeY rows of rowBytes(sizeX, sizeZ) bytes
};

// Pixel blocks of this many bytes or more are refused: the texture's mipmap builder (GLU's
// gluBuild2DMipmaps) addresses the block's rows as row * stride in int arithmetic, up to
// sizeY * stride, and reads and writes outside its buffers once that passes 2^31 - 1.
constexpr uint64_t kTextureBlockLimit = uint64_t(1) << 31;

// The longest side the IMAGE record holds.
constexpr uint64_t kMaxSide = 65535;

// The bytes of one block row of sizeX pixels of sizeZ bytes: whole 4-byte words, as the
// texture upload unpacks them.
constexpr uint64_t rowBytes(uint64_t sizeX, uint64_t sizeZ) { return 4 * ((sizeX * sizeZ + 3) / 4); }

// The bytes of a pixel block of sizeX x sizeY pixels of sizeZ bytes.
constexpr uint64_t blockBytes(uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ)
{
    return sizeY * rowBytes(sizeX, sizeZ);
}

// The line for a block of kTextureBlockLimit bytes or more, as every format gives it.
void tooLargeText(char *out, size_t n, uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ);

// Writes sizeX pixels of sizeZ (1 to 4) bytes into out, byte z of pixel x from
// channels[z][x]. Three channels use byte shuffles where the processor has them.
void interleaveRow(const unsigned char *const *channels, unsigned sizeZ, unsigned sizeX,
                   unsigned char *out);

// A block of rows x stride bytes whose padding, the bytes past `used` in each row, is zero.
// nullptr when there is not the memory for it.
unsigned char *allocateBlock(size_t rows, size_t stride, size_t used);

// A new IMAGE of the given fields with its block allocated, the padding zero and the pixels
// not yet written: nullptr when there is not the memory for either.
IMAGE *allocateImage(uint16_t type, uint16_t dim, uint16_t sizeX, uint16_t sizeY, uint16_t sizeZ);

// Releases an IMAGE and its block; nothing for nullptr.
void releaseImage(IMAGE *image);
