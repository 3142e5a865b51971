// What the image reader hands each of its decoders and what a decoder gives back. image.cpp
// opens the file and tells its format by its first bytes; the decoders (sgi.cpp, png.cpp,
// jpeg.cpp) sit side by side below it and read the file only through readSome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/block.h"

// The open file a decoder is given.
struct Source {
    FILE *file;
    uint64_t size;                  // the file's size when it was opened
    unsigned char head[12];         // its first bytes: all of them, up to 12
    size_t headBytes;
};

// How a decoder fails: the line after "path: ", or out of memory (no line of its own).
struct Fault {
    bool outOfMemory;
    char message[320];
};

// Sets fault's line, printf-style.
__attribute__((format(printf, 2, 3))) void setFault(Fault *fault, const char *fmt, ...);

// Up to n bytes at byte pos of the file into dst, the read tried again when a signal
// interrupts it: the count read (fewer near the end), 0 at or past the end, or -1 with fault
// set to the system's reason.
long long readSome(const Source *source, uint64_t pos, unsigned char *dst, size_t n, Fault *fault);

// Exactly n bytes at pos into dst: false with fault set when the read fails or the file ends
// first.
bool readExactly(const Source *source, uint64_t pos, unsigned char *dst, size_t n, Fault *fault);

// A decoder: a complete IMAGE, its imagic aside, or null with fault set, having released all
// it held.
using Decoder = IMAGE *(const Source *source, Fault *fault);

// The file of no other format, with SGI's magic or without it.
Decoder loadSgi;

// The formats told apart by their first bytes, one line each: the signature, how many of
// its bytes a file shorter than the signature must hold to be taken as the format (and then
// told it is truncated), and the decoder. Every line ends in a backslash and the list in the
// empty line after the last, so that a format is one line.
#define WATER_FORMATS(FORMAT)                \
    FORMAT("\x89PNG\r\n\x1A\n", 4, loadPng)  \
    FORMAT("\xFF\xD8\xFF", 3, loadJpeg)       \

#define WATER_DECLARE_DECODER(signature, least, decoder) Decoder decoder;
WATER_FORMATS(WATER_DECLARE_DECODER)
#undef WATER_DECLARE_DECODER
