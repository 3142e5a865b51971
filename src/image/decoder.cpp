// What every decoder calls: its fault's line, and the one read of the file.
#include "image/decoder.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "image/system.h"

void setFault(Fault *fault, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // A line longer than the 320-byte message is cut to fit, still null-terminated.
    vsnprintf(fault->message, sizeof fault->message, fmt, args);
    va_end(args);
}

long long readSome(const Source *source, uint64_t pos, unsigned char *dst, size_t n, Fault *fault)
{
    for (;;) {
        const long long got = readFileAt(source->file, dst, n, pos);
        if (got >= 0) return got;
        // pos, dst and n are unchanged, so the retry repeats the same request.
        if (errno == EINTR) continue;
        setFault(fault, "read error at byte %llu: %s", static_cast<unsigned long long>(pos), strerror(errno));
        return -1;
    }
}

bool readExactly(const Source *source, uint64_t pos, unsigned char *dst, size_t n, Fault *fault)
{
    // An n of 0 succeeds without a read, as for an empty file's head.
    while (n > 0) {
        const long long got = readSome(source, pos, dst, n, fault);
        if (got < 0) return false;
        // Without this exit n would stop falling and the loop never end.
        if (got == 0) {
            setFault(fault, "file ended at byte %llu while reading", static_cast<unsigned long long>(pos));
            return false;
        }
        // After a short read the rest is asked for: 5 bytes of 12 leave 7 at pos + 5.
        dst += got;
        pos += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}
