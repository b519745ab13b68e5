/*
 * Computes SHA-1 over bytes fed in pieces of any size. Update runs Transform on each full 64-byte
 * block and keeps the rest in the buffer; Final sends its padding through Update too. The fill
 * level of the buffer is not stored but derived from bitCount, so both must change together.
 */
#include "Sha1Context.h"

#include <algorithm>
#include <cstring>

namespace {

// n must stay within 1 to 31, as a shift by 32 is undefined.
constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One round step; the callers rotate the roles of a..e instead of moving the values.
template <int Round>
inline void Step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w) {
    uint32_t f, k;
    if constexpr (Round == 0) {
        // Takes the bit of c where b has a 1 and the bit of d where it has a 0.
        f = d ^ (b & (c ^ d));
        k = 0x5a827999;
    } else if constexpr (Round == 1) {
        f = b ^ c ^ d;
        k = 0x6ed9eba1;
    } else if constexpr (Round == 2) {
        f = (b & c) | (d & (b | c));
        k = 0x8f1bbcdc;
    } else {
        f = b ^ c ^ d;
        k = 0xca62c1d6;
    }
    e += Rotl(a, 5) + f + k + w;
    b = Rotl(b, 30);
}

// Twenty steps of one round, five at a time with the roles rotated; w is the 16-word
// schedule window, extended in place.
template <int Round>
inline void TwentySteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t* w, int first) {
    auto word = [w](int t) {
        // Slot t & 15 still holds the word of 16 steps ago, so words must be asked for once each,
        // in ascending order: word 16 is made from slots 13, 8, 2 and 0 and overwrites slot 0.
        if (t >= 16) w[t & 15] = Rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
        return w[t & 15];
    };
    for (int t = first; t < first + 20; t += 5) {
        // After five steps the roles are back where they began, so the loop can repeat without
        // moving values.
        Step<Round>(a, b, c, d, e, word(t));
        Step<Round>(e, a, b, c, d, word(t + 1));
        Step<Round>(d, e, a, b, c, word(t + 2));
        Step<Round>(c, d, e, a, b, word(t + 3));
        Step<Round>(b, c, d, e, a, word(t + 4));
    }
}

void Transform(std::array<uint32_t, 5>& state, const uint8_t* block) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) {  // message words are big-endian
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 |
               uint32_t(block[i * 4 + 2]) << 8 | uint32_t(block[i * 4 + 3]);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    TwentySteps<0>(a, b, c, d, e, w, 0);
    TwentySteps<1>(a, b, c, d, e, w, 20);
    TwentySteps<2>(a, b, c, d, e, w, 40);
    TwentySteps<3>(a, b, c, d, e, w, 60);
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
    // Must be read before bitCount grows: after 70 bytes, 6 are waiting.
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
    // Saved first, because the padding passes through Update and is counted there as well.
    const uint64_t bits = ctx.bitCount;
    const size_t used = (bits / 8) % 64;
    // 0x80, zeros up to 56 bytes modulo 64, then the bit count big-endian.
    uint8_t padding[72] = {0x80};
    // Leaves exactly 8 bytes free in a block: 55 waiting bytes take 1 byte of padding, 56 take 64.
    // The length then completes that block, which makes Update transform it.
    Sha1Update(ctx, padding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (56 - 8 * i));
    Sha1Update(ctx, length, 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(ctx.state[i] >> (24 - 8 * j));
    ctx = Sha1Context{};
}
