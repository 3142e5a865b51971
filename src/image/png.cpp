// PNG pictures through libpng: the header checked against the texture's limits and against
// what the file can hold before a pixel is decoded, the pixels as 1 to 4 channels of 8 bits
// (palettes expanded, transparency as alpha, 16-bit samples to their high byte, no colour
// management) and the eXIf chunk's orientation.
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "image/decoder.h"
#include "image/picture.h"

namespace {

// Deflate writes at most 1032 bytes for every byte it is given (a 258-byte match in two
// bits), so a picture of N bytes of rows needs N / 1032 bytes of file at the very least.
constexpr uint64_t kDeflateRatio = 1032;

// libpng's own limits, set rather than left to how it was built: ancillary chunks kept in
// memory at most, and the largest chunk it allocates for.
constexpr png_uint_32 kChunkCacheMax = 1000;
constexpr png_alloc_size_t kChunkMallocMax = 8000000;

// Chunks that change nothing of what the program shows, skipped unread (compressed text and
// colour profiles are not inflated). PLTE, tRNS and eXIf are state.
const png_byte kSkipped[] = "bKGD\0cHRM\0cICP\0gAMA\0hIST\0iCCP\0iTXt\0mDCV\0cLLI\0oFFs\0"
                            "pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt\0";

struct PngRead {
    Chunks *chunks;
    Fault *fault;
    size_t have, used;  // bytes in chunks->bytes, and how many libpng has taken
    jmp_buf jump;
};

// What a failure longjmps over lives here, not in registers: one decode at a time.
PngRead state;
png_structp png;
png_infop info;
png_bytep *rows;
Chunks chunks;
Picture picture;

[[noreturn]] void stop() { longjmp(state.jump, 1); }

// libpng's errors end the decode with its reason; a fault already set (the file, memory)
// is the truer one.
void onError(png_structp, png_const_charp text)
{
    if (!state.fault->outOfMemory && !state.fault->message[0]) setFault(state.fault, "bad PNG image (%s)", text);
    stop();
}

// Warnings (a bad ancillary chunk, skipped) say nothing the program acts on.
void onWarning(png_structp, png_const_charp) {}

png_voidp onAllocate(png_structp, png_alloc_size_t bytes)
{
    void *p = malloc(bytes);
    if (!p) state.fault->outOfMemory = true;
    return p;
}

void onFree(png_structp, png_voidp p) { free(p); }

void onRead(png_structp, png_bytep out, size_t n)
{
    while (n > 0) {
        if (state.used == state.have) {
            state.used = 0;
            state.have = nextChunk(state.chunks, "PNG", state.fault);
            if (state.have == 0) stop();
        }
        const size_t take = std::min(n, state.have - state.used);
        memcpy(out, state.chunks->bytes + state.used, take);
        state.used += take;
        out += take;
        n -= take;
    }
}

}  // namespace

IMAGE *loadPng(const Source *source, Fault *fault)
{
    state = PngRead{&chunks, fault, 0, 0, {}};
    rows = nullptr;
    picture = {};
    info = nullptr;
    if (!beginChunks(&chunks, source, fault)) return nullptr;
    png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning, nullptr,
                                   onAllocate, onFree);
    if (!png) {
        fault->outOfMemory = true;
        endChunks(&chunks);
        return nullptr;
    }
    if (setjmp(state.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        free(rows);
        releasePicture(&picture);
        endChunks(&chunks);
        return nullptr;
    }
    info = png_create_info_struct(png);
    if (!info) {
        fault->outOfMemory = true;
        stop();
    }
    png_set_read_fn(png, nullptr, onRead);
    // The size is the reader's to judge, with its own messages: libpng takes any it can address.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_cache_max(png, kChunkCacheMax);
    png_set_chunk_malloc_max(png, kChunkMallocMax);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                                static_cast<int>(sizeof kSkipped / 5));
    png_read_info(png, info);

    png_uint_32 width, height;
    int depth, colour, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Rows as stored, before any expansion: the least the compressed data can stand for.
    const uint64_t least = uint64_t{height} * png_get_rowbytes(png, info) / kDeflateRatio;

    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);

    picture.width = width;
    picture.height = height;
    picture.channels = png_get_channels(png, info);
    picture.orientation = 1;
    png_uint_32 exifBytes = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifBytes, &exif) && exif) picture.orientation = exifOrientation(exif, exifBytes);
    if (!pictureFits(&picture, "PNG", fault) || !pictureFitsFile(&picture, &chunks, least, "PNG", fault) ||
        !beginPicture(&picture, fault))
        stop();

    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
    if (!rows) {
        fault->outOfMemory = true;
        stop();
    }
    for (png_uint_32 y = 0; y < height; y++) rows[y] = pictureRow(&picture, y);
    png_read_image(png, rows);
    // What follows the picture's data (IEND, or chunks after it) is not read: the pixels are
    // complete.
    free(rows);
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    endChunks(&chunks);
    return finishPicture(&picture);
}
