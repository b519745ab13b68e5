// MD5_CTX: the engine's own MD5 digest (RFC 1321), and Md5Hex, the lower-case hex MD5 of a
// text that names WeChat chat tables, media folders and account folders. An object hashes
// one message at a time and is re-initialised by Final, so it can hash again. Not
// thread-safe per object; separate objects may be used on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MD5_CTX {
public:
    MD5_CTX();

    // Back to the initial state, count 0.
    void Init();
    // Absorbs the bytes.
    void Update(const void* data, size_t length);
    // Pads, appends the bit count, writes the 16-byte digest, then re-initialises the object.
    void Final(uint8_t digest[16]);

private:
    void Transform(const uint8_t* block);

    std::array<uint32_t, 4> m_state{};
    uint64_t m_bitCount = 0;
    std::array<uint8_t, 64> m_buffer{};
};

// MD5 of the text's bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view text);
