// The image reader: opening a file and telling its format; the SGI format (header, row
// tables, packets), handing out decoded rows of one channel, and loading the whole image
// into its pixel block; PNG and JPEG pictures handed to their decoders. Trusts nothing it
// reads.
#include "image/image.h"

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/block.h"
#include "image/photo.h"
#include "image/system.h"

#ifdef WATER_IMAGE_RECOVERABLE
#include "image/image_recoverable.h"
#endif

namespace {

// File layout: a 512-byte header of which bytes 0..11 are six 16-bit fields; verbatim
// planes follow from byte 512, or, when the high byte of type is 1, a table of row offsets
// and then a table of row lengths (32-bit, sizeY * sizeZ entries each) and the encoded rows.
constexpr uint64_t kHeaderBytes = 512;
constexpr uint64_t kFieldBytes = 12;
constexpr int kMaxChannels = 4;

// Packets of up to 16 samples decode with one 16-byte copy, which may read up to 16 bytes
// past a row's encoded bytes and write up to 16 past its samples: the read windows and the
// row buffers carry slack for it.
constexpr size_t kShortPacket = 16;
constexpr size_t kSlack = 32;

// Sixteen copies of each byte value, the source of a short run packet.
struct RepeatedBytes {
    unsigned char rows[256][kShortPacket];
    constexpr RepeatedBytes() : rows{}
    {
        for (int v = 0; v < 256; v++)
            for (size_t i = 0; i < kShortPacket; i++) rows[v][i] = static_cast<unsigned char>(v);
    }
};
constexpr RepeatedBytes kRepeated;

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

}  // namespace

// State of one open file. The first eleven fields follow the header's first 108 bytes.
struct Image {
    uint16_t imagic, type, dim, sizeX, sizeY, sizeZ;
    uint32_t min, max, wasteBytes;
    char name[80];
    uint32_t colorMap;
    FILE *file;
    unsigned char *tmp[kMaxChannels + 1];  // tmp[0]: encoded row; tmp[1..sizeZ]: channel rows
    uint32_t rleEnd;
    uint32_t *rowStart;
    uint32_t *rowSize;

    // The reader's own bookkeeping.
    const char *path;
    Format format;       // SGI, or a picture for a decoder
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

namespace {

// What is allocated and not yet handed out, so that a recoverable failure can release it.
Image *openImage = nullptr;
IMAGE *loadingImage = nullptr;

void release(Image *image);

[[noreturn]] void fatal()
{
#ifdef WATER_IMAGE_RECOVERABLE
    if (openImage) release(openImage);
    openImage = nullptr;
    if (loadingImage) {
        free(loadingImage->data);
        free(loadingImage);
        loadingImage = nullptr;
    }
    throw ImageFailure{};
#else
    exit(-1);
#endif
}

[[noreturn]] void outOfMemory()
{
    fputs("Out of memory!\n", stderr);
    fatal();
}

// One line on standard error, the path first, then the process ends.
[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const char *path, const char *fmt, ...)
{
    fprintf(stderr, "%s: ", path);
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
    fputc('\n', stderr);
    fatal();
}

// What a file without SGI's magic that no decoder took, and that fails as SGI, is told.
constexpr const char *kNotAnImage = "not an image this program reads (SGI, PNG, JPEG)";

// One line for a fault of the SGI format; for a file without the magic, the plain line that
// it is no image the program reads.
[[noreturn]] __attribute__((format(printf, 2, 3))) void sgiFault(const Image *image, const char *fmt, ...)
{
    if (image->magicless) fail(image->path, "%s", kNotAnImage);
    char what[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(what, sizeof what, fmt, args);
    va_end(args);
    fail(image->path, "%s", what);
}

// One line for a fault in row y of channel z: "bad SGI image (row Y of channel Z ...)".
[[noreturn]] __attribute__((format(printf, 4, 5))) void badRow(const Image *image, int y, int z,
                                                              const char *fmt, ...)
{
    char what[160];
    va_list args;
    va_start(args, fmt);
    vsnprintf(what, sizeof what, fmt, args);
    va_end(args);
    sgiFault(image, "bad SGI image (row %d of channel %d %s)", y, z, what);
}

// A row whose bytes stop in a control value or in the samples a packet promises.
[[noreturn]] void endsInsidePacket(const Image *image, int y, int z)
{
    badRow(image, y, z, "ends inside a packet");
}

uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reads exactly n bytes at pos straight from the file.
void readDirect(Image *image, uint64_t pos, size_t n, unsigned char *dst)
{
    while (n > 0) {
        const long long got = readFileAt(image->file, dst, n, pos);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(image->path, "read error at byte %llu: %s",
                          static_cast<unsigned long long>(pos), strerror(errno));
        if (got == 0) fail(image->path, "file ended at byte %llu while reading",
                           static_cast<unsigned long long>(pos));
        dst += got;
        pos += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
}

// Positions at pos and makes n bytes readable: a pointer into a window of the file, or into
// scratch when they are more than a window holds. Callers have checked that the bytes lie
// within the file. The pointer holds until the next read.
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

// Positions at pos and reads n bytes into dst.
void readAt(Image *image, uint64_t pos, size_t n, unsigned char *dst)
{
    const unsigned char *bytes = readView(image, pos, n, dst);
    if (bytes != dst) memcpy(dst, bytes, n);
}

void release(Image *image)
{
    if (image->file) fclose(image->file);
    for (unsigned char *buffer : image->tmp) free(buffer);
    free(image->rowStart);
    free(image->rowSize);
    free(image->windowBytes);
    free(image);
}

Image *ImageOpen(const char *fileName)
{
    Image *image = static_cast<Image *>(calloc(1, sizeof(Image)));
    if (!image) outOfMemory();
    openImage = image;
    image->path = fileName;

    // A directory is named as one whether the system opens it or refuses to.
    image->file = openFile(fileName);
    if (!image->file && errno == EISDIR) fail(fileName, "is a directory, not an SGI image");
    if (!image->file) {
        perror(fileName);
        fatal();
    }
    bool directory = false;
    if (!examineFile(image->file, &image->fileSize, &directory))
        fail(fileName, "cannot examine: %s", strerror(errno));
    if (directory) fail(fileName, "is a directory, not an SGI image");

    // A PNG or JPEG picture is known by its first bytes and goes to its decoder; every other
    // file is read as SGI, with or without the magic.
    unsigned char field[kFieldBytes] = {};
    const size_t head = image->fileSize < kFieldBytes ? static_cast<size_t>(image->fileSize) : kFieldBytes;
    readDirect(image, 0, head, field);
    image->format = sniffFormat(field, head < 8 ? head : 8);
    // The six fields are taken in host order; a big-endian file read on a little-endian
    // host shows the magic 0x01DA as 0xDA01, and then every field is swapped. Any other
    // magic leaves the fields as read: it is not checked, but a file without it that fails
    // as SGI is told it is no image rather than what the SGI fields would say of it.
    uint16_t h[6];
    memcpy(h, field, sizeof h);
    image->imagic = h[0];
    image->magicless = head < 2 || (image->imagic != 0x01DA && image->imagic != 0xDA01);
    if (image->format != Format::Sgi) return image;
    if (image->fileSize < kFieldBytes)
        sgiFault(image, "truncated SGI image (header is %llu of 12 bytes)",
                 static_cast<unsigned long long>(image->fileSize));
    image->swapped = image->imagic == 0xDA01;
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

// Decodes one encoded row of n bytes into sizeX samples. A packet is a control value whose
// low 7 bits count samples: high bit set, that many samples follow; clear, the one sample
// that follows repeats. A count of 0 ends the row and leaves the rest of it 0. A row may
// also end with its bytes once it has all its samples. For 16-bit samples the control
// values and samples are 16 bits wide and each sample keeps its high byte.
// Every packet passes the same checks, on its samples and on its bytes, before either copy
// below writes a byte.
template <int kBytes>
void decodeRow(Image *image, const unsigned char *in, size_t n, unsigned char *out, int y, int z)
{
    const unsigned char *const inEnd = in + n;
    unsigned char *const outStart = out, *const outEnd = out + image->sizeX;
    const int hi = kBytes == 2 ? image->highByte : 0;
    const int lo = kBytes == 2 ? 1 - hi : 0;
    for (;;) {
        if (inEnd - in < kBytes) {
            if (in == inEnd && out == outEnd) return;
            if (in == inEnd)
                badRow(image, y, z, "ends after %lld of %u samples",
                       static_cast<long long>(out - outStart), image->sizeX);
            endsInsidePacket(image, y, z);
        }
        const unsigned control = kBytes == 1 ? in[0] : (in[hi] << 8 | in[lo]);
        in += kBytes;
        const size_t count = control & 0x7F;
        if (count == 0) {
            memset(out, 0, static_cast<size_t>(outEnd - out));
            return;
        }
        if (count > static_cast<size_t>(outEnd - out))
            badRow(image, y, z, "decodes to more than %u samples", image->sizeX);
        // The packet's bytes after its control value: count samples for a literal, one for a
        // run. Selected by mask, not by a branch, which would mispredict on most packets.
        const uintptr_t literal = 0 - static_cast<uintptr_t>((control >> 7) & 1);
        const size_t takes = ((count & literal) | (1 & ~literal)) * kBytes;
        if (takes > static_cast<size_t>(inEnd - in)) endsInsidePacket(image, y, z);

        if (kBytes == 1 && count <= kShortPacket) {
            // A short packet of either kind in one 16-byte copy, without a branch on the
            // kind: from the literal bytes, or from a row of the repeated byte. The copy may
            // run past the packet into bytes a later packet writes, or into the buffers'
            // slack past the row.
            const uintptr_t from = (reinterpret_cast<uintptr_t>(in) & literal) |
                                   (reinterpret_cast<uintptr_t>(kRepeated.rows[in[0]]) & ~literal);
            memcpy(out, reinterpret_cast<const unsigned char *>(from), kShortPacket);
        } else if (literal && kBytes == 1) {
            memcpy(out, in, count);
        } else if (literal) {
            for (size_t i = 0; i < count; i++) out[i] = in[2 * i + hi];
        } else {
            memset(out, in[hi], count);
        }
        in += takes;
        out += count;
    }
}

// Row y of channel z, sizeX bytes, into buf (never tmp[0], which holds the encoded bytes).
void ImageGetRow(Image *image, unsigned char *buf, int y, int z)
{
    const uint64_t sizeX = image->sizeX;
    if ((image->type >> 8) == 1) {
        const uint64_t e = static_cast<uint64_t>(y) + static_cast<uint64_t>(z) * image->sizeY;
        // The encoded bytes are decoded where they were read: in a window of the file, or in
        // tmp[0] when the row is longer than a window.
        const size_t n = image->rowSize[e];
        const unsigned char *encoded = readView(image, image->rowStart[e], n, image->tmp[0]);
        if (image->bytesPerSample == 1)
            decodeRow<1>(image, encoded, n, buf, y, z);
        else
            decodeRow<2>(image, encoded, n, buf, y, z);
        return;
    }
    const uint64_t row = static_cast<uint64_t>(y) + static_cast<uint64_t>(z) * image->sizeY;
    if (image->bytesPerSample == 1) {
        readAt(image, kHeaderBytes + row * sizeX, sizeX, buf);
        return;
    }
    unsigned char *wide = image->tmp[0];
    readAt(image, kHeaderBytes + row * sizeX * 2, sizeX * 2, wide);
    const int hi = image->highByte;
    for (uint64_t x = 0; x < sizeX; x++) buf[x] = wide[2 * x + hi];
}

void ImageClose(Image *image)
{
    release(image);
    if (openImage == image) openImage = nullptr;
}

void ImageGetRawData(Image *image, unsigned char *data)
{
    const unsigned sizeX = image->sizeX, sizeZ = image->sizeZ;
    const size_t stride = 4 * ((static_cast<size_t>(sizeX) * sizeZ + 3) / 4);
    for (unsigned y = 0; y < image->sizeY; y++) {
        for (unsigned z = 0; z < sizeZ; z++)
            ImageGetRow(image, image->tmp[z + 1], static_cast<int>(y), static_cast<int>(z));
        // The padding at the end of each row is skipped, never written.
        interleaveRow(image->tmp + 1, sizeZ, sizeX, data + y * stride);
    }
}

// A PNG or JPEG picture through its decoder, which reads the open file in chunks of the
// SGI reader's window memory.
IMAGE *loadPicture(Image *image)
{
    image->windowBytes = static_cast<unsigned char *>(malloc(kChunkBytes));
    if (!image->windowBytes) outOfMemory();
    Chunks chunks{image->path, image->file, image->fileSize, 0, image->windowBytes};
    Fault fault{};
    IMAGE *picture = image->format == Format::Png ? loadPng(&chunks, &fault) : loadJpeg(&chunks, &fault);
    if (!picture && fault.outOfMemory) outOfMemory();
    if (!picture) fail(image->path, "%s", fault.message);
    picture->imagic = image->imagic;
    ImageClose(image);
    return picture;
}

}  // namespace

IMAGE *ImageLoad(const char *fileName)
{
    Image *image = ImageOpen(fileName);
    if (image->format != Format::Sgi) return loadPicture(image);
    // Rows padded to whole 4-byte words, as the texture upload unpacks them.
    const size_t sx = (static_cast<size_t>(image->sizeX) * image->sizeZ + 3) / 4;
    if (blockBytes(image->sizeX, image->sizeY, image->sizeZ) >= kTextureBlockLimit) {
        char text[256];
        tooLargeText(text, sizeof text, image->sizeX, image->sizeY, image->sizeZ);
        fail(fileName, "%s", text);
    }
    IMAGE *final = static_cast<IMAGE *>(calloc(1, sizeof(IMAGE)));
    if (!final) outOfMemory();
    loadingImage = final;
    final->imagic = image->imagic;
    final->type = image->type;
    final->dim = image->dim;
    final->sizeX = image->sizeX;
    final->sizeY = image->sizeY;
    final->sizeZ = image->sizeZ;

    final->data = allocateBlock(final->sizeY, sx * 4, static_cast<size_t>(final->sizeX) * final->sizeZ);
    if (!final->data) outOfMemory();

    ImageGetRawData(image, final->data);
    ImageClose(image);
    loadingImage = nullptr;
    return final;
}
