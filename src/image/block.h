// The SGI reader's pixel block, apart from the file: interleaving channel rows into block
// rows, and allocating the block with its row padding zeroed.
#pragma once

#include <cstddef>

// Writes sizeX pixels of sizeZ (1 to 4) bytes into out, byte z of pixel x from
// channels[z][x]. Three channels use byte shuffles where the processor has them.
void interleaveRow(const unsigned char *const *channels, unsigned sizeZ, unsigned sizeX,
                   unsigned char *out);

// A block of rows x stride bytes whose padding, the bytes past `used` in each row, is zero.
// nullptr when there is not the memory for it.
unsigned char *allocateBlock(size_t rows, size_t stride, size_t used);
