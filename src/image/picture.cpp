// The picture decoders' common ground: the file in chunks, the picture's EXIF orientation,
// and the pixel block a decoder fills and turns upright.
#include "image/picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>


bool beginChunks(Chunks *chunks, const Source *source, Fault *fault)
{
    *chunks = {source, 0, static_cast<unsigned char *>(malloc(kChunkBytes))};
    fault->outOfMemory = !chunks->bytes;
    return chunks->bytes;
}

void endChunks(Chunks *chunks)
{
    free(chunks->bytes);
    chunks->bytes = nullptr;
}

size_t nextChunk(Chunks *chunks, const char *name, Fault *fault)
{
    const long long got = readSome(chunks->source, chunks->next, chunks->bytes, kChunkBytes, fault);
    if (got < 0) return 0;
    if (got == 0) {
        // A decoder may skip past the end; the file ends where it ends.
        setFault(fault, "truncated %s image (the file ends at byte %llu, before the picture does)", name,
                 static_cast<unsigned long long>(std::min(chunks->next, chunks->source->size)));
        return 0;
    }
    chunks->next += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
}

// TIFF layout: a byte-order mark ("II" little-endian, "MM" big-endian), 42, the offset of the
// first directory; a directory is a 16-bit count of 12-byte entries: tag, type, count, and
// the value itself when it fits in 4 bytes. Orientation is tag 0x0112, one SHORT (type 3),
// which some writers store as a LONG (type 4).
int exifOrientation(const unsigned char *tiff, size_t n)
{
    if (n < 8) return 1;
    bool big;
    if (memcmp(tiff, "II*\0", 4) == 0)
        big = false;
    else if (memcmp(tiff, "MM\0*", 4) == 0)
        big = true;
    else
        return 1;
    auto u16 = [&](size_t at) {
        return big ? unsigned(tiff[at] << 8 | tiff[at + 1]) : unsigned(tiff[at] | tiff[at + 1] << 8);
    };
    auto u32 = [&](size_t at) {
        return big ? uint32_t(u16(at)) << 16 | u16(at + 2) : uint32_t(u16(at + 2)) << 16 | u16(at);
    };
    const uint64_t directory = u32(4);
    if (directory + 2 > n) return 1;
    const unsigned entries = u16(static_cast<size_t>(directory));
    for (unsigned i = 0; i < entries; i++) {
        const uint64_t at = directory + 2 + 12 * uint64_t{i};
        if (at + 12 > n) return 1;
        const size_t e = static_cast<size_t>(at);
        if (u16(e) != 0x0112) continue;
        if (u32(e + 4) != 1) return 1;
        const unsigned type = u16(e + 2);
        const uint32_t value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

namespace {

size_t stride(uint64_t width, unsigned channels) { return static_cast<size_t>(rowBytes(width, channels)); }

bool turned(const Picture *picture) { return picture->orientation >= 5; }

// The picture as shown: orientations 5 to 8 exchange its sides.
unsigned shownWidth(const Picture *picture) { return turned(picture) ? picture->height : picture->width; }
unsigned shownHeight(const Picture *picture) { return turned(picture) ? picture->width : picture->height; }

// Where pixel (x, y) of the shown picture (0, 0 its top left) is stored, as EXIF defines the
// eight orientations: 2 mirrors left to right, 3 turns by half a turn, 4 mirrors top to
// bottom, 5 mirrors about the top-left to bottom-right diagonal, 6 is stored a quarter turn
// anticlockwise of upright, 7 mirrors about the other diagonal, 8 a quarter turn clockwise.
void storedAt(const Picture *picture, int64_t x, int64_t y, int64_t *sx, int64_t *sy)
{
    const int64_t w = picture->width, h = picture->height;
    switch (picture->orientation) {
    case 2: *sx = w - 1 - x; *sy = y; break;
    case 3: *sx = w - 1 - x; *sy = h - 1 - y; break;
    case 4: *sx = x; *sy = h - 1 - y; break;
    case 5: *sx = y; *sy = x; break;
    case 6: *sx = y; *sy = h - 1 - x; break;
    case 7: *sx = w - 1 - y; *sy = h - 1 - x; break;
    case 8: *sx = w - 1 - y; *sy = x; break;
    default: *sx = x; *sy = y; break;
    }
}

template <unsigned kChannels>
void copyPixels(const unsigned char *from, ptrdiff_t step, unsigned char *to, unsigned count)
{
    for (unsigned i = 0; i < count; i++, from += step, to += kChannels)
        memcpy(to, from, kChannels);
}

// The stored picture into the result, in tiles of 64 x 64 shown pixels, so that a quarter
// turn's column walk through the stored rows stays within a few of them.
void turnUpright(const Picture *picture)
{
    constexpr unsigned kTile = 64;
    const unsigned w = shownWidth(picture), h = shownHeight(picture), c = picture->channels;
    const size_t from = stride(picture->width, c), to = stride(w, c);
    auto offset = [&](int64_t x, int64_t y) {
        int64_t sx, sy;
        storedAt(picture, x, y, &sx, &sy);
        return sy * static_cast<int64_t>(from) + sx * c;
    };
    for (unsigned y0 = 0; y0 < h; y0 += kTile)
        for (unsigned x0 = 0; x0 < w; x0 += kTile) {
            const unsigned count = std::min(kTile, w - x0);
            for (unsigned y = y0; y < std::min(h, y0 + kTile); y++) {
                const unsigned char *src = picture->stored + offset(x0, y);
                const ptrdiff_t step = static_cast<ptrdiff_t>(offset(x0 + 1, y) - offset(x0, y));
                unsigned char *dst = picture->image->data + (h - 1 - y) * to + size_t{x0} * c;
                switch (c) {
                case 1: copyPixels<1>(src, step, dst, count); break;
                case 2: copyPixels<2>(src, step, dst, count); break;
                case 3: copyPixels<3>(src, step, dst, count); break;
                default: copyPixels<4>(src, step, dst, count); break;
                }
            }
        }
}

}  // namespace

bool pictureFits(const Picture *picture, const char *name, Fault *fault)
{
    const unsigned w = shownWidth(picture), h = shownHeight(picture), c = picture->channels;
    if (blockBytes(w, h, c) >= kTextureBlockLimit) {
        tooLargeText(fault->message, sizeof fault->message, w, h, c);
        return false;
    }
    if (w > kMaxSide || h > kMaxSide) {
        setFault(fault, "unsupported %s image (%u x %u pixels; sides of up to %llu are read)", name, w,
                 h, static_cast<unsigned long long>(kMaxSide));
        return false;
    }
    return true;
}

bool pictureFitsFile(const Picture *picture, const Chunks *chunks, uint64_t least, const char *name,
                   Fault *fault)
{
    if (chunks->source->size >= least) return true;
    setFault(fault, "truncated %s image (the file has %llu bytes, too few for %u x %u pixels: at least %llu)",
             name, static_cast<unsigned long long>(chunks->source->size), picture->width, picture->height,
             static_cast<unsigned long long>(least));
    return false;
}

bool beginPicture(Picture *picture, Fault *fault)
{
    const unsigned w = shownWidth(picture), h = shownHeight(picture), c = picture->channels;
    // The fields of the verbatim 8-bit SGI file that holds the same pixels.
    picture->image = allocateImage(0x0001, c > 1 ? 3 : 2, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                   static_cast<uint16_t>(c));
    if (picture->image && picture->orientation != 1)
        picture->stored = static_cast<unsigned char *>(malloc(size_t{picture->height} * stride(picture->width, c)));
    fault->outOfMemory = !picture->image || (picture->orientation != 1 && !picture->stored);
    return !fault->outOfMemory;
}

unsigned char *pictureRow(const Picture *picture, unsigned y)
{
    if (picture->stored) return picture->stored + size_t{y} * stride(picture->width, picture->channels);
    return picture->image->data + size_t{picture->height - 1 - y} * stride(picture->width, picture->channels);
}

IMAGE *finishPicture(Picture *picture)
{
    if (picture->stored) turnUpright(picture);
    free(picture->stored);
    IMAGE *image = picture->image;
    *picture = {};
    return image;
}

void releasePicture(Picture *picture)
{
    free(picture->stored);
    releaseImage(picture->image);
    *picture = {};
}
