// The reader's system calls on POSIX systems: opening, examining and reading a file at an
// offset, and the memory for a large pixel block.
// Platform:     Linux (glibc), and the browser (Emscripten's musl, over the module's file
//               system in memory, into which the page writes the texture).
// Provides:     the four calls of image/system.h: fopen, fstat, pread, and blocks from
//               aligned_alloc laid on transparent huge pages.
// Limits:       where MADV_HUGEPAGE is refused (a kernel without transparent huge pages; in
//               the browser it means nothing) a large block stays on ordinary pages; in the
//               browser the file itself lies in the module's memory, whose 1 GiB it shares
//               with the pixel block.
// Dependencies: POSIX fstat, pread and madvise; C11 aligned_alloc.
#include "image/system.h"

#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *openFile(const char *path) { return fopen(path, "rb"); }

bool examineFile(FILE *file, uint64_t *size, bool *directory)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return false;
    *size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    *directory = S_ISDIR(st.st_mode);
    return true;
}

long long readFileAt(FILE *file, unsigned char *dst, size_t n, uint64_t pos)
{
    return pread(fileno(file), dst, n, static_cast<off_t>(pos));
}

// Taking a fresh block page by page costs about as much as decoding into it: a block on
// 2 MiB pages faults in 512 times less often.
unsigned char *allocateLarge(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    auto *block = static_cast<unsigned char *>(
        aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage));
    if (block) madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}
