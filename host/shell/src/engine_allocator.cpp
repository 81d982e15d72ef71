#include "engine_allocator.h"

#include <cstdlib>

namespace brakmoor {

void return_freed_memory_in_engine_processes() {
#if defined(__GLIBC__)
    // Blocks of 64 KiB and more are mapped on their own and unmapped when freed; a heap's free top
    // above 128 KiB (glibc's starting value, here held fixed) is returned.
    setenv("MALLOC_MMAP_THRESHOLD_", "65536", 0);
    setenv("MALLOC_TRIM_THRESHOLD_", "131072", 0);
#endif
}

}  // namespace brakmoor
