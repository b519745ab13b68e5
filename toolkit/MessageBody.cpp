#include "MessageBody.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace MessageBody {

namespace {

// Each body is preceded by a head that holds its capacity, so that a body given back alone (an
// image's cleanup gets its bytes and nothing else) is known.
constexpr size_t kHead = 64;

struct Kept {
    std::mutex mutex;
    std::vector<uint8_t*> bodies;  // most recently given back last
    size_t bytes = 0;
};

Kept& Store() {
    static Kept* store = new Kept;  // never destroyed: bodies may be given back as the program ends
    return *store;
}

size_t Capacity(const uint8_t* body) { return *reinterpret_cast<const size_t*>(body - kHead); }

uint8_t* New(size_t capacity) {
    auto* block = static_cast<uint8_t*>(std::malloc(capacity + kHead));
    if (!block) return nullptr;
    *reinterpret_cast<size_t*>(block) = capacity;
    return block + kHead;
}

void Delete(uint8_t* body) { std::free(body - kHead); }

}  // namespace

Owner Allocate(size_t size) {
    size = std::max<size_t>(size, 1);
    if (size >= kLarge) {
        // The smallest kept body that holds it and wastes no more than half of it.
        Kept& kept = Store();
        std::lock_guard lock(kept.mutex);
        auto best = kept.bodies.end();
        for (auto it = kept.bodies.begin(); it != kept.bodies.end(); ++it) {
            const size_t capacity = Capacity(*it);
            if (capacity >= size && capacity <= size + size / 2 && (best == kept.bodies.end() || capacity < Capacity(*best)))
                best = it;
        }
        if (best != kept.bodies.end()) {
            uint8_t* body = *best;
            kept.bytes -= Capacity(body);
            kept.bodies.erase(best);
            return Owner(body);
        }
    }
    return Owner(New(size));
}

void Release(void* given) {
    auto* body = static_cast<uint8_t*>(given);
    if (!body) return;
    const size_t capacity = Capacity(body);
    if (capacity >= kLarge && capacity <= kKeptBytes) {
        Kept& kept = Store();
        std::lock_guard lock(kept.mutex);
        // The oldest make room for it.
        while (!kept.bodies.empty() && (kept.bodies.size() >= kKept || kept.bytes + capacity > kKeptBytes)) {
            kept.bytes -= Capacity(kept.bodies.front());
            Delete(kept.bodies.front());
            kept.bodies.erase(kept.bodies.begin());
        }
        kept.bodies.push_back(body);
        kept.bytes += capacity;
        return;
    }
    Delete(body);
}

size_t KeptBytes() {
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    return kept.bytes;
}

}  // namespace MessageBody
