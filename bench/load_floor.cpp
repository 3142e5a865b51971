// The least an image loader must do: read the whole file into memory with one read, then
// write a block of the pixel block's size once. Sizes come from the SGI header.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const bool report = argc == 3 && strcmp(argv[1], "-m") == 0;
    if (argc != 2 && !report) {
        fprintf(stderr, "usage: %s [-m] IMAGE\n", argv[0]);
        return 2;
    }
    const char *path = argv[argc - 1];
    const int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 12) {
        fprintf(stderr, "%s: cannot read: %s\n", path, fd < 0 ? strerror(errno) : "too short");
        return 1;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    unsigned char *file = static_cast<unsigned char *>(malloc(size));
    if (!file) return 1;
    for (size_t done = 0; done < size;) {
        const ssize_t got = read(fd, file + done, size - done);
        if (got <= 0) {
            fprintf(stderr, "%s: read failed\n", path);
            return 1;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);

    // Big-endian sizes at bytes 6..11; rows padded to 4 bytes as the reader pads them.
    const unsigned sizeX = file[6] << 8 | file[7], sizeY = file[8] << 8 | file[9];
    const unsigned sizeZ = file[10] << 8 | file[11];
    const size_t block = 4 * ((static_cast<size_t>(sizeX) * sizeZ + 3) / 4) * sizeY;
    unsigned char *data = static_cast<unsigned char *>(malloc(block));
    if (!data) return 1;
    // One write of the whole block, from the file's bytes (repeated when the file is smaller).
    for (size_t done = 0; done < block;) {
        const size_t n = block - done < size ? block - done : size;
        memcpy(data + done, file, n);
        done += n;
    }
    if (report) {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        printf("%zu %ld %u %u %u\n", block, usage.ru_maxrss, sizeX, sizeY, sizeZ);
    }
    // The block is used, so that the write is not optimised away.
    volatile unsigned char sink = static_cast<unsigned char>(data[block / 2] ^ data[block - 1]);
    (void)sink;
    return 0;
}
