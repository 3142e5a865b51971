// The SGI format: the header and the row tables checked against the file, the file read
// through a few windows, and the whole image loaded into its pixel block (its rows, read or
// decoded from their packets, in sgi_rows.cpp). Trusts nothing it reads.
#include <bit>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/block.h"
#include "image/sgi.h"

namespace {

// What a failure longjmps over lives here, not in registers: one load at a time. loadSgi
// releases what is allocated and not yet handed out.
jmp_buf jump;
Fault *failure;
Image *openImage;
IMAGE *loadingImage;

[[noreturn]] void outOfMemory()
{
    failure->outOfMemory = true;
    longjmp(jump, 1);
}

// The fault's line, and the load stops.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(failure->message, sizeof failure->message, fmt, args);
    va_end(args);
    longjmp(jump, 1);
}

// What a file without SGI's magic that no decoder took, and that fails as SGI, is told.
constexpr const char *kNotAnImage = "not an image this program reads (SGI, PNG, JPEG)";

// One line for a fault of the SGI format; for a file without the magic, the plain line that
// it is no image the program reads.
[[noreturn]] __attribute__((format(printf, 2, 3))) void sgiFault(const Image *image, const char *fmt, ...)
{
    if (image->magicless) fail("%s", kNotAnImage);
    char what[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(what, sizeof what, fmt, args);
    va_end(args);
    fail("%s", what);
}

uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reads exactly n bytes at pos straight from the file.
void readDirect(Image *image, uint64_t pos, size_t n, unsigned char *dst)
{
    if (!readExactly(image->source, pos, dst, n, failure)) longjmp(jump, 1);
}

}  // namespace

void badRow(const Image *image, int y, int z, const char *fmt, ...)
{
    char what[160];
    va_list args;
    va_start(args, fmt);
    vsnprintf(what, sizeof what, fmt, args);
    va_end(args);
    sgiFault(image, "bad SGI image (row %d of channel %d %s)", y, z, what);
}

const unsigned char *readView(Image *image, uint64_t pos, size_t n, unsigned char *scratch)
{
    if (n > image->windowSize) {
        readDirect(image, pos, n, scratch);
        return scratch;
    }
    Window *lru = &image->windows[0];
    for (Window &w : image->windows) {
        if (pos >= w.start && pos + n <= w.start + w.length) {
            w.lastUse = ++image->useCount;
            return w.bytes + (pos - w.start);
        }
        if (w.lastUse < lru->lastUse) lru = &w;
    }
    const uint64_t left = image->fileSize - pos;
    lru->start = pos;
    lru->length = left < image->windowSize ? static_cast<size_t>(left) : image->windowSize;
    lru->lastUse = ++image->useCount;
    readDirect(image, pos, lru->length, lru->bytes);
    return lru->bytes;
}

void readAt(Image *image, uint64_t pos, size_t n, unsigned char *dst)
{
    const unsigned char *bytes = readView(image, pos, n, dst);
    if (bytes != dst) memcpy(dst, bytes, n);
}

namespace {

void ImageClose(Image *image)
{
    for (unsigned char *buffer : image->tmp) free(buffer);
    free(image->rowStart);
    free(image->rowSize);
    free(image->windowBytes);
    free(image);
    if (openImage == image) openImage = nullptr;
}

// The header and tables of the file, checked against it, and the buffers its rows are read
// into.
Image *ImageReadHeader(const Source *source)
{
    Image *image = static_cast<Image *>(calloc(1, sizeof(Image)));
    if (!image) outOfMemory();
    openImage = image;
    image->source = source;
    image->fileSize = source->size;
    // The six fields are taken in host order; a big-endian file read on a little-endian
    // host shows the magic 0x01DA as 0xDA01, and then every field is swapped. Any other
    // magic leaves the fields as read: it is not checked, but a file without it that fails
    // as SGI is told it is no image rather than what the SGI fields would say of it.
    uint16_t h[6];
    memcpy(h, source->head, sizeof h);
    image->imagic = h[0];
    image->magicless = source->headBytes < 2 || (image->imagic != kSgiMagic && image->imagic != kSgiMagicSwapped);
    if (image->fileSize < kFieldBytes)
        sgiFault(image, "truncated SGI image (header is %llu of 12 bytes)",
                 static_cast<unsigned long long>(image->fileSize));
    image->swapped = image->imagic == kSgiMagicSwapped;
    if (image->swapped)
        for (int i = 1; i < 6; i++) h[i] = swap16(h[i]);
    image->type = h[1];
    image->dim = h[2];
    image->sizeX = h[3];
    image->sizeY = h[4];
    image->sizeZ = h[5];

    const unsigned sizeX = image->sizeX, sizeY = image->sizeY, sizeZ = image->sizeZ;
    if (sizeX == 0 || sizeY == 0 || sizeZ == 0)
        sgiFault(image, "bad SGI image (size %u x %u x %u has no pixels)", sizeX, sizeY, sizeZ);
    if (sizeZ > kMaxChannels)
        sgiFault(image, "unsupported SGI image (%u channels; 1 to 4 are read)", sizeZ);
    // The low byte of type counts bytes per sample: 2 is read as 16-bit samples, and every
    // other value as one byte per sample, the format's usual case.
    const unsigned bpc = (image->type & 0xFF) == 2 ? 2 : 1;
    image->bytesPerSample = static_cast<int>(bpc);
    // A stored 16-bit sample is in the header's byte order: the opposite of the host's when
    // the header was swapped, the host's otherwise.
    const bool hostBig = std::endian::native == std::endian::big;
    const bool fileBig = image->swapped != hostBig;
    image->highByte = fileBig ? 0 : 1;

    const bool encoded = (image->type >> 8) == 1;
    const uint64_t rows = static_cast<uint64_t>(sizeY) * sizeZ;
    // Sizes are checked against the file before anything is sized by them.
    if (!encoded) {
        const uint64_t end = kHeaderBytes + rows * sizeX * bpc;
        if (end > image->fileSize)
            sgiFault(image, "truncated SGI image (planes end at byte %llu of %llu)",
                     static_cast<unsigned long long>(end),
                     static_cast<unsigned long long>(image->fileSize));
    } else {
        const uint64_t end = kHeaderBytes + 8 * rows;
        if (end > image->fileSize)
            sgiFault(image, "truncated SGI image (row tables end at byte %llu of %llu)",
                     static_cast<unsigned long long>(end),
                     static_cast<unsigned long long>(image->fileSize));
    }

    // The windows need never be larger than the file.
    image->windowSize = image->fileSize < kWindowBytes ? static_cast<size_t>(image->fileSize)
                                                       : kWindowBytes;
    image->windowBytes =
        static_cast<unsigned char *>(malloc(image->windowSize * kWindows + kSlack));
    if (!image->windowBytes) outOfMemory();
    for (int i = 0; i < kWindows; i++) {
        image->windows[i].bytes = image->windowBytes + i * image->windowSize;
        image->windows[i].length = 0;
    }

    const size_t bufferBytes = 256 * static_cast<size_t>(sizeX);
    for (unsigned z = 0; z <= sizeZ; z++) {
        image->tmp[z] = static_cast<unsigned char *>(malloc(bufferBytes + kSlack));
        if (!image->tmp[z]) outOfMemory();
    }
    if (!encoded) return image;

    image->rowStart = static_cast<uint32_t *>(malloc(4 * rows));
    image->rowSize = static_cast<uint32_t *>(malloc(4 * rows));
    if (!image->rowStart || !image->rowSize) outOfMemory();
    image->rleEnd = static_cast<uint32_t>(kHeaderBytes + 8 * rows);
    readAt(image, kHeaderBytes, 4 * rows, reinterpret_cast<unsigned char *>(image->rowStart));
    readAt(image, kHeaderBytes + 4 * rows, 4 * rows,
           reinterpret_cast<unsigned char *>(image->rowSize));

    for (uint64_t e = 0; e < rows; e++) {
        if (image->swapped) {
            image->rowStart[e] = swap32(image->rowStart[e]);
            image->rowSize[e] = swap32(image->rowSize[e]);
        }
        const int y = static_cast<int>(e % sizeY), z = static_cast<int>(e / sizeY);
        const uint64_t end = static_cast<uint64_t>(image->rowStart[e]) + image->rowSize[e];
        if (end > image->fileSize)
            sgiFault(image, "truncated SGI image (row %d of channel %d ends at byte %llu of %llu)",
                     y, z, static_cast<unsigned long long>(end),
                     static_cast<unsigned long long>(image->fileSize));
        if (image->rowSize[e] > bufferBytes)
            badRow(image, y, z, "is %u bytes, more than %llu", image->rowSize[e],
                   static_cast<unsigned long long>(bufferBytes));
    }
    return image;
}

}  // namespace

IMAGE *loadSgi(const Source *source, Fault *fault)
{
    failure = fault;
    openImage = nullptr;
    loadingImage = nullptr;
    if (setjmp(jump)) {
        if (openImage) ImageClose(openImage);
        releaseImage(loadingImage);
        loadingImage = nullptr;
        return nullptr;
    }
    Image *image = ImageReadHeader(source);
    if (blockBytes(image->sizeX, image->sizeY, image->sizeZ) >= kTextureBlockLimit) {
        tooLargeText(fault->message, sizeof fault->message, image->sizeX, image->sizeY, image->sizeZ);
        longjmp(jump, 1);
    }
    loadingImage = allocateImage(image->type, image->dim, image->sizeX, image->sizeY, image->sizeZ);
    if (!loadingImage) outOfMemory();
    ImageGetRawData(image, loadingImage->data);
    ImageClose(image);
    IMAGE *final = loadingImage;
    loadingImage = nullptr;
    return final;
}
