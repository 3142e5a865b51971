// The SGI decoder's open file, shared by its two files: sgi.cpp (the header, the tables, the
// file's windows and the load) and sgi_rows.cpp (a row of one channel, read or decoded).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decoder.h"

// File layout: a 512-byte header of which bytes 0..11 are six 16-bit fields; verbatim
// planes follow from byte 512, or, when the high byte of type is 1, a table of row offsets
// and then a table of row lengths (32-bit, sizeY * sizeZ entries each) and the encoded rows.
constexpr uint64_t kHeaderBytes = 512;
// The magic, the first field (474), as written; a file from a little-endian host shows it
// swapped.
constexpr uint16_t kSgiMagic = 0x01DA;
constexpr uint16_t kSgiMagicSwapped = 0xDA01;
constexpr uint64_t kFieldBytes = 12;
constexpr int kMaxChannels = 4;

// Packets of up to 16 samples decode with one 16-byte copy, which may read up to 16 bytes
// past a row's encoded bytes and write up to 16 past its samples: the read windows and the
// row buffers carry slack for it.
constexpr size_t kShortPacket = 16;
constexpr size_t kSlack = 32;

// Reads are served from a few windows of the file, one per channel plane being walked, so
// that the per-row positioning costs a pointer or a memcpy instead of a system call.
constexpr size_t kWindowBytes = 256 * 1024;
constexpr int kWindows = kMaxChannels;

struct Window {
    uint64_t start;
    size_t length;
    unsigned char *bytes;
    unsigned lastUse;
};

// State of one open file. The first ten fields follow the header's first 108 bytes.
struct Image {
    uint16_t imagic, type, dim, sizeX, sizeY, sizeZ;
    uint32_t min, max, wasteBytes;
    char name[80];
    uint32_t colorMap;
    unsigned char *tmp[kMaxChannels + 1];  // tmp[0]: encoded row; tmp[1..sizeZ]: channel rows
    uint32_t rleEnd;
    uint32_t *rowStart;
    uint32_t *rowSize;

    // The reader's own bookkeeping.
    const Source *source;
    bool magicless;      // without SGI's magic: a fault in it means it is no image at all
    uint64_t fileSize;
    int bytesPerSample;  // 1 or 2
    int highByte;        // which byte of a stored 16-bit sample is its high byte
    bool swapped;        // header, tables and 16-bit samples are byte-swapped to host order
    unsigned char *windowBytes;
    size_t windowSize;   // kWindowBytes, or the whole file when it is smaller
    Window windows[kWindows];
    unsigned useCount;
};

// Stops the load with the line "bad SGI image (row Y of channel Z WHAT)", or the line that it
// is no image the program reads for a file without SGI's magic.
[[noreturn]] __attribute__((format(printf, 4, 5))) void badRow(const Image *image, int y, int z,
                                                              const char *fmt, ...);

// Positions at pos and makes n bytes readable: a pointer into a window of the file, or into
// scratch when they are more than a window holds. Callers have checked that the bytes lie
// within the file. The pointer holds until the next read.
const unsigned char *readView(Image *image, uint64_t pos, size_t n, unsigned char *scratch);

// Positions at pos and reads n bytes into dst.
void readAt(Image *image, uint64_t pos, size_t n, unsigned char *dst);

// Fills the pixel block of the open file: each row's channels read with ImageGetRow into
// tmp[1..sizeZ] and interleaved.
void ImageGetRawData(Image *image, unsigned char *data);
