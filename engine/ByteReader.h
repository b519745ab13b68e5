// ByteReader: the one bounds-checked cursor over a byte image that every file-format reader
// of the engine uses. Reads are big-endian unless named otherwise; a read past the end
// returns std::nullopt and leaves the position unchanged. Not thread-safe; owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes, size_t pos = 0)
        : m_bytes(bytes), m_pos(pos <= bytes.size() ? pos : bytes.size()) {}

    size_t Size() const { return m_bytes.size(); }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_bytes.size() - m_pos; }
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    std::span<const uint8_t> Bytes() const { return m_bytes; }

    // Moves to an absolute offset; false (position unchanged) when it lies past the end.
    bool Seek(size_t pos) {
        if (pos > m_bytes.size()) return false;
        m_pos = pos;
        return true;
    }
    bool Skip(size_t n) {
        if (n > Remaining()) return false;
        m_pos += n;
        return true;
    }

    std::optional<uint8_t> U8() {
        if (Remaining() < 1) return std::nullopt;
        return m_bytes[m_pos++];
    }
    std::optional<uint16_t> U16() { return ReadBE<uint16_t>(2); }
    std::optional<uint32_t> U24() { return ReadBE<uint32_t>(3); }
    std::optional<uint32_t> U32() { return ReadBE<uint32_t>(4); }
    std::optional<uint64_t> U48() { return ReadBE<uint64_t>(6); }
    std::optional<uint64_t> U64() { return ReadBE<uint64_t>(8); }
    // Little-endian reads (voice and audio formats).
    std::optional<uint16_t> U16LE() { return ReadLE<uint16_t>(2); }
    std::optional<uint32_t> U32LE() { return ReadLE<uint32_t>(4); }
    // Big-endian unsigned integer of 1..8 bytes.
    std::optional<uint64_t> UIntBE(size_t width) {
        if (width == 0 || width > 8) return std::nullopt;
        return ReadBE<uint64_t>(width);
    }
    // Two's-complement signed big-endian integer of 1..8 bytes (sign-extended).
    std::optional<int64_t> IntBE(size_t width) {
        auto v = UIntBE(width);
        if (!v) return std::nullopt;
        if (width == 8) return static_cast<int64_t>(*v);
        const uint64_t sign = uint64_t{1} << (width * 8 - 1);
        return static_cast<int64_t>((*v ^ sign) - sign);
    }

    // n raw bytes as a view into the image.
    std::optional<std::span<const uint8_t>> Take(size_t n) {
        if (n > Remaining()) return std::nullopt;
        auto s = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    std::optional<std::string_view> TakeText(size_t n) {
        auto s = Take(n);
        if (!s) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(s->data()), s->size());
    }

    // SQLite varint: 1..9 bytes, big-endian groups of 7 bits, the ninth byte contributes 8 bits.
    // maxBytes limits how far it may read (1..9).
    std::optional<uint64_t> SqliteVarint(size_t maxBytes = 9) {
        uint64_t v = 0;
        size_t limit = maxBytes < 9 ? maxBytes : 9;
        for (size_t i = 0; i < limit; ++i) {
            if (m_pos + i >= m_bytes.size()) return std::nullopt;
            const uint8_t b = m_bytes[m_pos + i];
            if (i == 8) {
                v = (v << 8) | b;
                m_pos += 9;
                return v;
            }
            v = (v << 7) | (b & 0x7f);
            if ((b & 0x80) == 0) {
                m_pos += i + 1;
                return v;
            }
        }
        return std::nullopt;
    }

    // Protocol-buffer base-128 varint, little-endian groups of 7 bits, at most maxBytes bytes.
    std::optional<uint64_t> ProtoVarint(size_t maxBytes = 10) {
        uint64_t v = 0;
        for (size_t i = 0; i < maxBytes && i < 10; ++i) {
            if (m_pos + i >= m_bytes.size()) return std::nullopt;
            const uint8_t b = m_bytes[m_pos + i];
            v |= uint64_t(b & 0x7f) << (7 * i);
            if ((b & 0x80) == 0) {
                m_pos += i + 1;
                return v;
            }
        }
        return std::nullopt;
    }

private:
    template <typename T>
    std::optional<T> ReadBE(size_t width) {
        if (width > Remaining()) return std::nullopt;
        T v = 0;
        for (size_t i = 0; i < width; ++i) v = static_cast<T>((v << 8) | m_bytes[m_pos + i]);
        m_pos += width;
        return v;
    }

    template <typename T>
    std::optional<T> ReadLE(size_t width) {
        if (width > Remaining()) return std::nullopt;
        T v = 0;
        for (size_t i = width; i-- > 0;) v = static_cast<T>((v << 8) | m_bytes[m_pos + i]);
        m_pos += width;
        return v;
    }

    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
};
