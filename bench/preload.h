// For the benchmark's preloaded shims: the definition a shim's own function stands in front of.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

// The next definition of name after the calling shim's, as a function of type F; ends the
// process with status 2 when there is none.
template <class F>
F next_definition(const char *shim, const char *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "%s: %s not found: %s\n", shim, name, dlerror());
        exit(2);
    }
    return reinterpret_cast<F>(f);
}
