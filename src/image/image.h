// Public face of the SGI image reader: the loaded image and the one call that loads it.
#pragma once

#include <cstdint>

// A loaded image: sizeZ channels interleaved per pixel, rows in the file's order (row 0
// first) and each row padded to a multiple of 4 bytes. Never released by the program.
struct IMAGE {
    uint16_t imagic;  // the file's first two bytes in host order, as read
    uint16_t type;
    uint16_t dim;
    uint16_t sizeX;   // pixels per row
    uint16_t sizeY;   // rows
    uint16_t sizeZ;   // channels, and bytes per pixel in data
    char name[128];   // not filled
    unsigned char *data;  // sizeY rows of 4 * ((sizeX * sizeZ + 3) / 4) bytes
};

// Pixel blocks of this many bytes or more are refused: the texture's mipmap builder (GLU's
// gluBuild2DMipmaps) addresses the block's rows as row * stride in int arithmetic, up to
// sizeY * stride, and reads and writes outside its buffers once that passes 2^31 - 1.
constexpr uint64_t kTextureBlockLimit = uint64_t(1) << 31;

// Reads the SGI image at fileName. Returns only with a complete image: on any failure it
// writes one line naming the file and the fault to standard error and ends the process
// with status -1. An image too large for a texture is refused once its header and tables
// are checked, before its pixel block is allocated.
IMAGE *ImageLoad(const char *fileName);
