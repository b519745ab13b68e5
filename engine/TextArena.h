// TextArena: bump allocation of the manifest records' texts from huge-page memory, freed all
// at once when the arena goes. ArenaAllocator hands it to a string; a string made without an
// arena, and every copy of a string (even of one in an arena), uses the ordinary heap, so a
// copy never depends on the arena. The owner (the record store) fills it on one thread.
#pragma once

#include "HugePageAllocator.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    char* Allocate(size_t n);
    // Gives every chunk back.
    void Release() { m_chunks.clear(); m_used = m_capacity = 0; }

private:
    struct Chunk {
        struct Free {
            size_t bytes;
            void operator()(char* p) const { huge_pages::Free(p, bytes); }
        };
        std::unique_ptr<char, Free> memory;
    };

    std::vector<Chunk> m_chunks;
    size_t m_used = 0;      // bytes used of the last chunk
    size_t m_capacity = 0;  // bytes of the last chunk
};

template <typename T>
class ArenaAllocator {
public:
    using value_type = T;

    ArenaAllocator() = default;
    explicit ArenaAllocator(TextArena* arena) : m_arena(arena) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept : m_arena(other.Arena()) {}

    T* allocate(size_t n) {
        if (!m_arena) return static_cast<T*>(::operator new(n * sizeof(T)));
        return reinterpret_cast<T*>(m_arena->Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept {
        if (!m_arena) ::operator delete(p);  // arena memory goes with the arena
    }
    // Copies live on the ordinary heap.
    ArenaAllocator select_on_container_copy_construction() const { return ArenaAllocator(); }

    TextArena* Arena() const { return m_arena; }
    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept {
        return m_arena == other.Arena();
    }

private:
    TextArena* m_arena = nullptr;
};
