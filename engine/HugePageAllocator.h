// HugePageAllocator: an allocator for large, short-lived or bulk arrays of the manifest
// reader. Memory comes in whole 2 MB units with the advice to back it by huge pages, so that
// filling hundreds of megabytes touches few pages (each first touch of a page is costly).
// Small requests are not worth it and go to the ordinary heap. Stateless; any thread.
#pragma once

#include <cstddef>
#include <new>

namespace huge_pages {
inline constexpr size_t kUnit = size_t(2) << 20;
inline constexpr size_t kThreshold = size_t(256) << 10;  // below this, ordinary allocation
// Memory of at least the given size; never null (throws std::bad_alloc like operator new).
void* Allocate(size_t bytes);
void Free(void* p, size_t bytes) noexcept;
}  // namespace huge_pages

template <typename T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(huge_pages::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { huge_pages::Free(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};
