// Loads one SGI image with the program's reader and exits: the texture load as a whole
// process. With -m it prints the peak resident size in KiB, taken once the load is done.
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "image/image.h"

int main(int argc, char **argv)
{
    const bool report = argc == 3 && strcmp(argv[1], "-m") == 0;
    if (argc != 2 && !report) {
        fprintf(stderr, "usage: %s [-m] IMAGE\n", argv[0]);
        return 2;
    }
    IMAGE *image = ImageLoad(argv[argc - 1]);
    if (report) {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        // The block's size and the peak, so the caller needs no size arithmetic of its own.
        const unsigned long block = 4ul * ((image->sizeX * image->sizeZ + 3u) / 4) * image->sizeY;
        printf("%lu %ld %u %u %u\n", block, usage.ru_maxrss, image->sizeX, image->sizeY,
               image->sizeZ);
    }
    return 0;
}
