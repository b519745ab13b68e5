// ContainerWalk: the one bounded walk of the media check over the items of a container (a movie's
// boxes, an AVI file's chunks, a Matroska file's elements): items read one after another, each
// from where the one before it ends, handed to a visitor until it stops, at most a given number.
// Header only; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ContainerWalk {

enum class End {
    Whole,    // every item of the range was read and visited
    Stopped,  // the visitor stopped the walk
    Cut,      // an item could not be read, or there were more than the bound
};

// Walks [begin, end): `read(at, end)` gives the item at `at` as an optional of a type whose `end`
// is where the next item begins (nothing when it is damaged); `visit(item)` answers whether to go
// on.
template <class Read, class Visit>
End Walk(uint64_t begin, uint64_t end, size_t most, Read&& read, Visit&& visit) {
    uint64_t at = begin;
    for (size_t items = 0; at < end; ++items) {
        if (items == most) return End::Cut;
        const auto item = read(at, end);
        if (!item) return End::Cut;
        if (!visit(*item)) return End::Stopped;
        at = item->end;
    }
    return End::Whole;
}

}  // namespace ContainerWalk
