// Sha1Context and its three operations: the engine's own SHA-1 digest (FIPS 180), used for
// the file IDs under which an iOS backup stores each file. The caller owns the context;
// Sha1Final clears it, so it must be initialised again before another use. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Sha1Context {
    std::array<uint32_t, 5> state{};
    uint64_t bitCount = 0;
    std::array<uint8_t, 64> buffer{};
};

void Sha1Init(Sha1Context& ctx);
void Sha1Update(Sha1Context& ctx, const void* data, size_t length);
// Pads, appends the bit count big-endian, writes the 20-byte digest, then zeroes the context.
void Sha1Final(Sha1Context& ctx, uint8_t digest[20]);
