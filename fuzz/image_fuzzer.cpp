// Fuzz target for the image reader (SGI, PNG, JPEG): each input becomes the contents of an in-memory file that
// ImageLoad reads; a rejected file throws ImageFailure, a loaded one is checked and freed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "image/ending.h"
#include "image/image.h"

namespace {

// A rejected file: the reader has written its line and released all it held.
struct ImageFailure {};

int memoryFile = -1;
std::string memoryPath;
unsigned checksum;  // written so that the block's bytes are read

}  // namespace

// Many files are loaded in one process: a failed load throws instead of ending it.
void endLoad() { throw ImageFailure{}; }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    memoryFile = memfd_create("sgi-fuzz", 0);
    if (memoryFile < 0) {
        perror("memfd_create");
        abort();
    }
    memoryPath = "/proc/self/fd/" + std::to_string(memoryFile);
    // The reader's one-line messages would swamp the fuzzer's own output. The sanitizers and
    // libFuzzer keep writing to the real standard error.
    if (!getenv("WATER_FUZZ_MESSAGES")) {
        FILE *sink = fopen("/dev/null", "w");
        if (sink) stderr = sink;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ftruncate(memoryFile, 0) != 0 ||
        pwrite(memoryFile, data, size, 0) != static_cast<ssize_t>(size))
        abort();
    IMAGE *image;
    try {
        image = ImageLoad(memoryPath.c_str());
    } catch (const ImageFailure &) {
        return 0;
    }
    // A loaded image has pixels, at most four channels, and a block as long as its rows say:
    // reading all of it lets AddressSanitizer check the length.
    if (image->sizeX == 0 || image->sizeY == 0 || image->sizeZ == 0 || image->sizeZ > 4) abort();
    const size_t stride = 4 * ((size_t{image->sizeX} * image->sizeZ + 3) / 4);
    unsigned sum = 0;
    for (size_t i = 0; i < stride * image->sizeY; i++) sum += image->data[i];
    checksum = sum;
    free(image->data);
    free(image);
    return 0;
}
