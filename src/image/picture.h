// What the picture decoders (png.cpp, jpeg.cpp) share: the file read in chunks, the
// picture's EXIF orientation, the texture's limits on its size, and the block a decoder fills.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/block.h"
#include "image/decoder.h"

// The file being decoded, handed to the decoder a chunk at a time.
struct Chunks {
    const Source *source;
    uint64_t next;         // where the next chunk starts
    unsigned char *bytes;  // kChunkBytes
};
constexpr size_t kChunkBytes = 256 * 1024;

// Starts reading source in chunks: false with fault set when there is not the memory.
bool beginChunks(Chunks *chunks, const Source *source, Fault *fault);

// Reads the next chunk into chunks->bytes: its length, or 0 with fault set when the file
// has ended (name: "PNG" or "JPEG", for the message) or cannot be read.
size_t nextChunk(Chunks *chunks, const char *name, Fault *fault);

// Releases the chunks' memory.
void endChunks(Chunks *chunks);

// The orientation, 1 to 8 as EXIF numbers them, that an EXIF block in TIFF form (from "II*\0"
// or "MM\0*" on) gives in its first directory; 1 when it gives none or is malformed.
int exifOrientation(const unsigned char *tiff, size_t n);

// A decoded picture on its way into the program's block. The decoder writes its rows top
// first, as the picture stores them; the IMAGE shows it upright (its EXIF orientation
// applied) with its rows bottom first, as SGI keeps them.
struct Picture {
    unsigned width, height, channels;  // as stored
    int orientation;
    IMAGE *image;                      // the result, sized as shown
    unsigned char *stored;             // the picture as stored, when orientation is not 1
};

// Checks the shown size against the texture's limits: false with fault set when the block
// would reach kTextureBlockLimit bytes, or when a side passes kMaxSide (name: "PNG" or "JPEG").
bool pictureFits(const Picture *picture, const char *name, Fault *fault);

// Checks that the file holds at least least bytes, the fewest its format can encode the
// picture in: false with fault set when it has fewer.
bool pictureFitsFile(const Picture *picture, const Chunks *chunks, uint64_t least, const char *name,
                     Fault *fault);

// Allocates the result: false with fault set when there is not the memory.
bool beginPicture(Picture *picture, Fault *fault);

// Where the decoder writes row y (0 the top) of the stored picture.
unsigned char *pictureRow(const Picture *picture, unsigned y);

// The stored picture turned upright into the result, which it returns; the picture's own
// memory is released.
IMAGE *finishPicture(Picture *picture);

// Releases whatever the picture holds, result included.
void releasePicture(Picture *picture);
