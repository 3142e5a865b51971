// What the SGI reader and the photo decoders (png.cpp, jpeg.cpp) share inside src/image: the
// open file read in chunks, the picture's EXIF orientation, the texture's limits on its size,
// and the block a decoder fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/image.h"

// The formats told apart by their first bytes; every other file goes to the SGI reader.
enum class Format { Sgi, Png, Jpeg };

// The format of a file whose first n bytes (up to 8) are head: PNG's eight-byte signature (or
// as much of it as a file shorter than eight bytes holds, from four bytes on), or JPEG's start
// marker and the marker that must follow it (FF D8 FF); SGI otherwise, magic or not.
Format sniffFormat(const unsigned char *head, size_t n);

// The bytes of a pixel block of sizeX x sizeY pixels of sizeZ bytes, rows padded to 4.
uint64_t blockBytes(uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ);

// The longest side the IMAGE record holds.
constexpr uint64_t kMaxSide = 65535;

// The line for a block of kTextureBlockLimit bytes or more, as every format gives it.
void tooLargeText(char *out, size_t n, uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ);

// How a decoder fails: the line after "path: ", or out of memory (no line of its own).
struct Fault {
    bool outOfMemory;
    char message[320];
};

// Sets fault's line, printf-style.
__attribute__((format(printf, 2, 3))) void setFault(Fault *fault, const char *fmt, ...);

// The file being decoded, handed to the decoder a chunk at a time. A decoder reads only
// through nextChunk.
struct Chunks {
    const char *path;
    FILE *file;
    uint64_t size;        // the file's size when it was opened
    uint64_t next;        // where the next chunk starts
    unsigned char *bytes; // kChunkBytes
};
constexpr size_t kChunkBytes = 256 * 1024;

// Reads the next chunk into chunks->bytes: its length, or 0 with fault set when the file
// has ended (name: "PNG" or "JPEG", for the message) or cannot be read.
size_t nextChunk(Chunks *chunks, const char *name, Fault *fault);

// The orientation, 1 to 8 as EXIF numbers them, that an EXIF block in TIFF form (from "II*\0"
// or "MM\0*" on) gives in its first directory; 1 when it gives none or is malformed.
int exifOrientation(const unsigned char *tiff, size_t n);

// A decoded picture on its way into the program's block. The decoder writes its rows top
// first, as the picture stores them; the IMAGE shows it upright (its EXIF orientation
// applied) with its rows bottom first, as SGI keeps them.
struct Photo {
    unsigned width, height, channels;  // as stored
    int orientation;
    IMAGE *image;                      // the result, sized as shown
    unsigned char *stored;             // the picture as stored, when orientation is not 1
};

// Checks the shown size against the texture's limits: false with fault set when the block
// would reach kTextureBlockLimit bytes, or when a side passes 65535 (name: "PNG" or "JPEG").
bool photoFits(const Photo *photo, const char *name, Fault *fault);

// Checks that the file holds at least least bytes, the fewest its format can encode the
// picture in: false with fault set when it has fewer.
bool photoFitsFile(const Photo *photo, const Chunks *chunks, uint64_t least, const char *name,
                   Fault *fault);

// Allocates the result: false with fault set when there is not the memory.
bool beginPhoto(Photo *photo, Fault *fault);

// Where the decoder writes row y (0 the top) of the stored picture.
unsigned char *photoRow(const Photo *photo, unsigned y);

// The stored picture turned upright into the result, which it returns; the photo's own
// memory is released.
IMAGE *finishPhoto(Photo *photo);

// Releases whatever the photo holds, result included.
void releasePhoto(Photo *photo);

// The decoders: a complete IMAGE, or null with fault set, having released all they held.
IMAGE *loadPng(Chunks *chunks, Fault *fault);
IMAGE *loadJpeg(Chunks *chunks, Fault *fault);
