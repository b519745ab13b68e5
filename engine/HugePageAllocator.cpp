/*
 * Request size alone decides which heap serves a block, so Free must be given the same byte count
 * as Allocate.
 */
#include "HugePageAllocator.h"

#include <cstdlib>

#include <sys/mman.h>

namespace huge_pages {

void* Allocate(size_t bytes) {
    if (bytes < kThreshold) return ::operator new(bytes);
    // aligned_alloc takes a multiple of its alignment: 3 MB is rounded up to 4 MB.
    const size_t rounded = (bytes + kUnit - 1) / kUnit * kUnit;
    void* p = std::aligned_alloc(kUnit, rounded);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);  // advice only: without huge pages nothing changes
#endif
    return p;
}

void Free(void* p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kThreshold)
        ::operator delete(p);
    else
        std::free(p);
}

}  // namespace huge_pages
