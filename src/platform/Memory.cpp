#include "platform/Memory.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tollivar {

void keepFreedMemory() noexcept {
#if defined(__GLIBC__)
    // Fixed thresholds also stop glibc from moving them as blocks come and go, which made
    // the same call fast or slow by what ran before it.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace tollivar
