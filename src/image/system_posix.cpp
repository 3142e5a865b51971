// POSIX layer of the reader, compiled by the Linux build and the Emscripten (web) build:
// opening, examining and reading a file at an offset with pread, and laying large blocks on
// transparent huge pages.
// Limits: none known; where MADV_HUGEPAGE is refused (or, in the browser, means nothing) the
// block stays on ordinary pages.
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
