// BackupFileId: a backup file ID, the 40 upper-case hexadecimal digits of a SHA-1 digest,
// held inline (a manifest has up to millions of them; no allocation each). Reads as text
// through View() or a conversion to std::string_view. A plain value.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

class BackupFileId {
public:
    static constexpr size_t kLength = 40;

    BackupFileId() { m_digits.fill('0'); }
    // From 20 digest bytes.
    static BackupFileId FromDigest(const uint8_t (&digest)[20]) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        BackupFileId id;
        for (size_t i = 0; i < 20; ++i) {
            id.m_digits[i * 2] = kHex[digest[i] >> 4];
            id.m_digits[i * 2 + 1] = kHex[digest[i] & 0x0f];
        }
        return id;
    }

    // Whether a name is a file ID in either case: the names backups give their files.
    static bool LooksLikeFileId(std::string_view name) {
        if (name.size() != kLength) return false;
        for (char c : name)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
        return true;
    }

    // Whether the text is this ID, written in either case (backups store it in lower case).
    // Every row of a manifest asks, so eight digits are compared at once: a text byte may
    // differ from the digit only by the case bit (0x20), and only where the digit is a letter
    // (the bit 0x40 set: 'A' to 'F').
    bool Matches(std::string_view text) const {
        if (text.size() != kLength) return false;
        constexpr uint64_t kCaseBits = 0x2020202020202020;
        for (size_t i = 0; i < kLength; i += 8) {
            uint64_t ours = 0, theirs = 0;
            std::memcpy(&ours, View().substr(i, 8).data(), 8);
            std::memcpy(&theirs, text.substr(i, 8).data(), 8);
            const uint64_t differ = ours ^ theirs;
            if ((differ & ~kCaseBits) != 0 || (((differ & kCaseBits) << 1) & ~ours) != 0) return false;
        }
        return true;
    }

    std::string_view View() const { return std::string_view(m_digits.data(), kLength); }
    operator std::string_view() const { return View(); }
    std::string str() const { return std::string(View()); }

    bool operator==(const BackupFileId&) const = default;
    friend bool operator==(const BackupFileId& id, std::string_view text) { return id.View() == text; }
    friend std::ostream& operator<<(std::ostream& out, const BackupFileId& id) { return out << id.View(); }

private:
    std::array<char, kLength> m_digits;
};
