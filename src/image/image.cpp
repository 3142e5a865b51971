// The image reader: opening the file, telling its format by its first bytes and handing it
// to that format's decoder, and the failure policy: one line naming the file and the fault,
// then the load ends. Trusts nothing it reads.
#include "image/image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/decoder.h"
#include "image/ending.h"
#include "image/system.h"

namespace {

struct Format {
    const char *signature;
    size_t least;
    Decoder *decode;
};

#define WATER_FORMAT_ROW(signature, least, decoder) {signature, least, decoder},
const Format kFormats[] = {WATER_FORMATS(WATER_FORMAT_ROW)};
#undef WATER_FORMAT_ROW

// The decoder of the file whose first bytes are head: a format whose signature they begin
// with, or whose first `least` bytes or more they are when the file is shorter than the
// signature; SGI otherwise, magic or not.
Decoder *decoderFor(const unsigned char *head, size_t n)
{
    for (const Format &f : kFormats) {
        const size_t bytes = strlen(f.signature);
        if (n >= f.least && memcmp(head, f.signature, n < bytes ? n : bytes) == 0) return f.decode;
    }
    return loadSgi;
}

// The load ends, the file closed first: with the fault's line after the path, "Out of
// memory!" for memory, or the system's own reason (perror) for a file that cannot be opened.
[[noreturn]] void failed(const char *path, FILE *file, const Fault &fault)
{
    if (file) fclose(file);
    if (fault.outOfMemory)
        fputs("Out of memory!\n", stderr);
    else
        fprintf(stderr, "%s: %s\n", path, fault.message);
    endLoad();
}

// Opens fileName, examines it and reads its first bytes; every failure ends the load.
Source ImageOpen(const char *fileName)
{
    Source source{};
    Fault fault{};
    source.file = openFile(fileName);
    if (!source.file && errno != EISDIR) {
        perror(fileName);
        endLoad();
    }
    // A directory is named as one whether the system opens it or refuses to.
    bool directory = !source.file;
    if (source.file && !examineFile(source.file, &source.size, &directory)) {
        setFault(&fault, "cannot examine: %s", strerror(errno));
        failed(fileName, source.file, fault);
    }
    if (directory) {
        setFault(&fault, "is a directory, not an SGI image");
        failed(fileName, source.file, fault);
    }
    source.headBytes = source.size < sizeof source.head ? static_cast<size_t>(source.size) : sizeof source.head;
    if (!readExactly(&source, 0, source.head, source.headBytes, &fault)) failed(fileName, source.file, fault);
    return source;
}

}  // namespace

IMAGE *ImageLoad(const char *fileName)
{
    const Source source = ImageOpen(fileName);
    Fault fault{};
    IMAGE *image = decoderFor(source.head, source.headBytes)(&source, &fault);
    if (!image) failed(fileName, source.file, fault);
    fclose(source.file);
    // The file's first two bytes as the host reads them, whatever the format.
    memcpy(&image->imagic, source.head, source.headBytes < 2 ? source.headBytes : 2);
    return image;
}
