// The reader's calls into the operating system that differ between platforms, one small
// function each; one source file per platform: image/system_posix.cpp (Linux and the
// Emscripten build) and windows/system_windows.cpp (the mingw-w64 build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens path for reading bytes. Null with errno set when it cannot: EISDIR where the path
// names a directory and the system refuses to open one.
FILE *openFile(const char *path);

// The size in bytes of an open file, and whether it is a directory. False with errno set
// when the system cannot tell.
bool examineFile(FILE *file, uint64_t *size, bool *directory);

// Up to n bytes at byte pos of the file, as POSIX pread reads them: the count read (fewer
// near the end), 0 at or past the end, or -1 with errno set (EINTR: try again). The
// reader reads only through this call, never through the stream's own position.
long long readFileAt(FILE *file, unsigned char *dst, size_t n, uint64_t pos);

// Memory for a large pixel block, uninitialised, on huge pages where the system gives them
// to any process; released with free(). Null when there is not the memory.
unsigned char *allocateLarge(size_t bytes);
