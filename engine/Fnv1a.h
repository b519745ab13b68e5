// Fnv1a: the 64-bit FNV-1a hash, which can run on over several pieces (pass the hash so far as
// `hash`). Used to tell page images and carved rows apart, never for security. Pure; any thread.
#pragma once

#include <cstdint>
#include <span>

inline constexpr uint64_t kFnv1aStart = 1469598103934665603ull;

inline uint64_t Fnv1a(std::span<const uint8_t> bytes, uint64_t hash = kFnv1aStart) {
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}
