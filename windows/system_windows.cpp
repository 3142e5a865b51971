// The reader's system calls on Windows: opening, examining and reading a file at an offset,
// and the memory for a large pixel block.
// Platform:     Windows (mingw-w64, against its C runtime msvcrt); also under Wine.
// Provides:     the four calls of image/system.h: fopen (a directory refused as EISDIR),
//               _fstati64, a seek and _read, and blocks from malloc.
// Limits:       a read at an offset seeks the descriptor first, so it moves the descriptor's
//               position (the reader never reads through it otherwise); paths are in the ANSI
//               code page, as main's argv is; large blocks lie on ordinary pages, since
//               Windows gives large pages only to processes holding the lock-pages privilege,
//               and memory from VirtualAlloc could not be released with free().
// Dependencies: msvcrt's fopen, _fstati64, _lseeki64, _read and malloc; kernel32's
//               GetFileAttributesA.
#include "image/system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// Windows refuses to open a directory (EACCES) before the reader could say what it is: a
// refused path that is a directory gives EISDIR, as the reader expects.
FILE *openFile(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (file || errno != EACCES) return file;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        errno = EISDIR;
    else
        errno = EACCES;
    return nullptr;
}

// _fstati64: the size in 64 bits (plain fstat's is a 32-bit long here).
bool examineFile(FILE *file, uint64_t *size, bool *directory)
{
    struct _stati64 st;
    if (_fstati64(_fileno(file), &st) != 0) return false;
    *size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    *directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    return true;
}

// _read takes an unsigned int count and returns an int: longer reads come back short and
// the reader asks again for the rest.
long long readFileAt(FILE *file, unsigned char *dst, size_t n, uint64_t pos)
{
    const int fd = _fileno(file);
    if (_lseeki64(fd, static_cast<__int64>(pos), SEEK_SET) < 0) return -1;
    const unsigned count = n > INT_MAX ? INT_MAX : static_cast<unsigned>(n);
    return _read(fd, dst, count);
}

unsigned char *allocateLarge(size_t bytes) { return static_cast<unsigned char *>(malloc(bytes)); }
