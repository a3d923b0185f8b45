#include "core/memory_policy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tambelio {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Up to 64 MiB of free heap stays with the process; blocks under 32 MiB (a month of rows
    // is about 15 MiB) come from the heap, not from a fresh mapping each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 1 << 20);
#endif
}

}  // namespace tambelio
