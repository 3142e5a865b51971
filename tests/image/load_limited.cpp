// Loads one SGI image under a limit on the address space, in a fresh process: the reader's
// out-of-memory path as the program meets it, for the image tests.
//   water_load_limited IMAGE HEADROOM   the limit is HEADROOM bytes over what the process
//                                       has once started; status 0 when the image loads
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "image/image.h"

// Under AddressSanitizer an allocation the system refuses comes back null, as from glibc;
// by default the sanitizer ends the process instead.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// The limit is the soft one, lifted again on the way out: the reader ends the process with
// exit, and the leak check that AddressSanitizer runs then needs memory of its own.
void lift_limit()
{
    rlimit l;
    if (getrlimit(RLIMIT_AS, &l) == 0) {
        l.rlim_cur = l.rlim_max;
        setrlimit(RLIMIT_AS, &l);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s IMAGE HEADROOM\n", argv[0]);
        return 2;
    }
    // Every buffer of 128 KiB or more comes from mmap, counted against the limit as it is
    // asked for.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld", &pages) != 1) {
        perror("/proc/self/statm");
        return 3;
    }
    fclose(statm);
    rlimit l;
    if (getrlimit(RLIMIT_AS, &l) != 0 || atexit(lift_limit) != 0) return 4;
    l.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                 strtoull(argv[2], nullptr, 10);
    if (setrlimit(RLIMIT_AS, &l) != 0) {
        perror("setrlimit");
        return 4;
    }
    IMAGE *image = ImageLoad(argv[1]);
    lift_limit();
    free(image->data);
    free(image);
    return 0;
}
