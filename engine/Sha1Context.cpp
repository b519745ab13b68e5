#include "Sha1Context.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(std::array<uint32_t, 5>& state, const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {  // message words are big-endian
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 |
               uint32_t(block[i * 4 + 2]) << 8 | uint32_t(block[i * 4 + 3]);
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
        const uint32_t t = Rotl(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    };
    for (int i = 0; i < 20; ++i) step((b & c) | (~b & d), 0x5a827999, w[i]);
    for (int i = 20; i < 40; ++i) step(b ^ c ^ d, 0x6ed9eba1, w[i]);
    for (int i = 40; i < 60; ++i) step((b & c) | (b & d) | (c & d), 0x8f1bbcdc, w[i]);
    for (int i = 60; i < 80; ++i) step(b ^ c ^ d, 0xca62c1d6, w[i]);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

void Sha1Init(Sha1Context& ctx) {
    ctx.state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    ctx.bitCount = 0;
    ctx.buffer.fill(0);
}

void Sha1Update(Sha1Context& ctx, const void* data, size_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    size_t used = (ctx.bitCount / 8) % 64;
    ctx.bitCount += uint64_t(length) * 8;
    size_t i = 0;
    if (used != 0) {
        const size_t take = std::min(length, 64 - used);
        std::memcpy(ctx.buffer.data() + used, in, take);
        i = take;
        used += take;
        if (used < 64) return;
        Transform(ctx.state, ctx.buffer.data());
    }
    for (; i + 64 <= length; i += 64) Transform(ctx.state, in + i);
    if (i < length) std::memcpy(ctx.buffer.data(), in + i, length - i);
}

void Sha1Final(Sha1Context& ctx, uint8_t digest[20]) {
    const uint64_t bits = ctx.bitCount;
    const size_t used = (bits / 8) % 64;
    // 0x80, zeros up to 56 bytes modulo 64, then the bit count big-endian.
    uint8_t padding[72] = {0x80};
    Sha1Update(ctx, padding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (56 - 8 * i));
    Sha1Update(ctx, length, 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(ctx.state[i] >> (24 - 8 * j));
    ctx = Sha1Context{};
}
