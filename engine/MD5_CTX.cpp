/*
 * Computes MD5 over input that may arrive in pieces of any size. Update cuts the stream into
 * 64-byte blocks and keeps an unfinished tail in the buffer; Transform folds each full block into
 * the four state words. Final feeds its padding through Update as well, so the last block takes
 * the same path, and Md5Hex runs the whole sequence for one text.
 */
#include "MD5_CTX.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::array<uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Four rotations per round, picked by round * 4 + i % 4: step 17 is in round 1 and takes index 5,
// a rotation of 9.
constexpr std::array<int, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// n must stay within 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

MD5_CTX::MD5_CTX() { Init(); }

void MD5_CTX::Init() {
    m_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    m_bitCount = 0;
    m_buffer.fill(0);
}

void MD5_CTX::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {  // message words are little-endian
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        const int round = i / 16;
        if (round == 0) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (round == 1) {
            f = (d & b) | (~d & c);
            // Each round visits all 16 words once in its own order: here i = 16 gives word 1, i =
            // 17 word 6.
            g = (5 * i + 1) % 16;
        } else if (round == 2) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[round * 4 + i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5_CTX::Update(const void* data, size_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    // Taken before the count grows: after 100 bytes the count is 800, so 36 bytes wait in the
    // buffer.
    size_t used = (m_bitCount / 8) % 64;
    m_bitCount += uint64_t(length) * 8;
    size_t i = 0;
    if (used != 0) {
        const size_t take = std::min(length, 64 - used);
        std::memcpy(m_buffer.data() + used, in, take);
        i = take;
        used += take;
        if (used < 64) return;
        Transform(m_buffer.data());
    }
    for (; i + 64 <= length; i += 64) Transform(in + i);
    // The buffer is empty by now, so the tail starts at its front.
    if (i < length) std::memcpy(m_buffer.data(), in + i, length - i);
}

void MD5_CTX::Final(uint8_t digest[16]) {
    // Saved first, because the Update calls below add the padding to m_bitCount.
    const uint64_t bits = m_bitCount;
    const size_t used = (bits / 8) % 64;
    // 0x80, zeros up to 56 bytes modulo 64, then the bit count little-endian.
    uint8_t padding[72] = {0x80};
    // Between 1 and 64 bytes: 60 used gives 60, ending at 120, and the 8 length bytes complete the
    // block at 128.
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    Update(padding, padLength);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (8 * i));
    Update(length, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(m_state[i] >> (8 * j));
    Init();
}

std::string Md5Hex(std::string_view text) {
    MD5_CTX ctx;
    ctx.Update(text.data(), text.size());
    uint8_t digest[16];
    ctx.Final(digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = kHex[digest[i] >> 4];
        out[i * 2 + 1] = kHex[digest[i] & 0x0f];
    }
    return out;
}
