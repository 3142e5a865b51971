// The photo decoders' common ground: telling the formats apart, the file in chunks, the
// picture's EXIF orientation, and the pixel block a decoder fills and turns upright.
#include "image/photo.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "image/block.h"
#include "image/system.h"

Format sniffFormat(const unsigned char *head, size_t n)
{
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 4 && memcmp(head, kPng, std::min<size_t>(n, 8)) == 0) return Format::Png;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
    return Format::Sgi;
}

uint64_t blockBytes(uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ)
{
    return sizeY * 4 * ((sizeX * sizeZ + 3) / 4);
}

void tooLargeText(char *out, size_t n, uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ)
{
    snprintf(out, n,
             "image too large for a texture (%llu x %llu x %llu: %llu bytes; the mipmap builder "
             "takes less than %llu)",
             static_cast<unsigned long long>(sizeX), static_cast<unsigned long long>(sizeY),
             static_cast<unsigned long long>(sizeZ),
             static_cast<unsigned long long>(blockBytes(sizeX, sizeY, sizeZ)),
             static_cast<unsigned long long>(kTextureBlockLimit));
}

void setFault(Fault *fault, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(fault->message, sizeof fault->message, fmt, args);
    va_end(args);
}

size_t nextChunk(Chunks *chunks, const char *name, Fault *fault)
{
    for (;;) {
        const long long got = readFileAt(chunks->file, chunks->bytes, kChunkBytes, chunks->next);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            setFault(fault, "read error at byte %llu: %s",
                     static_cast<unsigned long long>(chunks->next), strerror(errno));
            return 0;
        }
        if (got == 0) {
            // A decoder may skip past the end; the file ends where it ends.
            setFault(fault, "truncated %s image (the file ends at byte %llu, before the picture does)",
                     name, static_cast<unsigned long long>(std::min(chunks->next, chunks->size)));
            return 0;
        }
        chunks->next += static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
    }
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

size_t stride(uint64_t width, unsigned channels)
{
    return static_cast<size_t>(4 * ((width * channels + 3) / 4));
}

bool turned(const Photo *photo) { return photo->orientation >= 5; }

// The picture as shown: orientations 5 to 8 exchange its sides.
unsigned shownWidth(const Photo *photo) { return turned(photo) ? photo->height : photo->width; }
unsigned shownHeight(const Photo *photo) { return turned(photo) ? photo->width : photo->height; }

// Where pixel (x, y) of the shown picture (0, 0 its top left) is stored, as EXIF defines the
// eight orientations: 2 mirrors left to right, 3 turns by half a turn, 4 mirrors top to
// bottom, 5 mirrors about the top-left to bottom-right diagonal, 6 is stored a quarter turn
// anticlockwise of upright, 7 mirrors about the other diagonal, 8 a quarter turn clockwise.
void storedAt(const Photo *photo, int64_t x, int64_t y, int64_t *sx, int64_t *sy)
{
    const int64_t w = photo->width, h = photo->height;
    switch (photo->orientation) {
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
void turnUpright(const Photo *photo)
{
    constexpr unsigned kTile = 64;
    const unsigned w = shownWidth(photo), h = shownHeight(photo), c = photo->channels;
    const size_t from = stride(photo->width, c), to = stride(w, c);
    auto offset = [&](int64_t x, int64_t y) {
        int64_t sx, sy;
        storedAt(photo, x, y, &sx, &sy);
        return sy * static_cast<int64_t>(from) + sx * c;
    };
    for (unsigned y0 = 0; y0 < h; y0 += kTile)
        for (unsigned x0 = 0; x0 < w; x0 += kTile) {
            const unsigned count = std::min(kTile, w - x0);
            for (unsigned y = y0; y < std::min(h, y0 + kTile); y++) {
                const unsigned char *src = photo->stored + offset(x0, y);
                const ptrdiff_t step = static_cast<ptrdiff_t>(offset(x0 + 1, y) - offset(x0, y));
                unsigned char *dst = photo->image->data + (h - 1 - y) * to + size_t{x0} * c;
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

bool photoFits(const Photo *photo, const char *name, Fault *fault)
{
    const unsigned w = shownWidth(photo), h = shownHeight(photo), c = photo->channels;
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

bool photoFitsFile(const Photo *photo, const Chunks *chunks, uint64_t least, const char *name,
                   Fault *fault)
{
    if (chunks->size >= least) return true;
    setFault(fault, "truncated %s image (the file has %llu bytes, too few for %u x %u pixels: at least %llu)",
             name, static_cast<unsigned long long>(chunks->size), photo->width, photo->height,
             static_cast<unsigned long long>(least));
    return false;
}

bool beginPhoto(Photo *photo, Fault *fault)
{
    const unsigned w = shownWidth(photo), h = shownHeight(photo), c = photo->channels;
    photo->image = static_cast<IMAGE *>(calloc(1, sizeof(IMAGE)));
    if (!photo->image) {
        fault->outOfMemory = true;
        return false;
    }
    IMAGE *image = photo->image;
    // The fields of the verbatim 8-bit SGI file that holds the same pixels.
    image->type = 0x0001;
    image->dim = c > 1 ? 3 : 2;
    image->sizeX = static_cast<uint16_t>(w);
    image->sizeY = static_cast<uint16_t>(h);
    image->sizeZ = static_cast<uint16_t>(c);
    image->data = allocateBlock(h, stride(w, c), size_t{w} * c);
    if (photo->orientation != 1)
        photo->stored = static_cast<unsigned char *>(malloc(size_t{photo->height} * stride(photo->width, c)));
    if (!image->data || (photo->orientation != 1 && !photo->stored)) {
        fault->outOfMemory = true;
        return false;
    }
    return true;
}

unsigned char *photoRow(const Photo *photo, unsigned y)
{
    if (photo->stored) return photo->stored + size_t{y} * stride(photo->width, photo->channels);
    return photo->image->data + size_t{photo->height - 1 - y} * stride(photo->width, photo->channels);
}

IMAGE *finishPhoto(Photo *photo)
{
    if (photo->stored) turnUpright(photo);
    free(photo->stored);
    IMAGE *image = photo->image;
    *photo = {};
    return image;
}

void releasePhoto(Photo *photo)
{
    free(photo->stored);
    if (photo->image) free(photo->image->data);
    free(photo->image);
    *photo = {};
}
