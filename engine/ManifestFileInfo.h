// ManifestFileInfo: the four values the manifest reader takes from a Manifest.db entry's
// `file` property list: size and three times (Unix seconds, 64 bits wide). A size that cannot
// be read (no such key, or a value that is no number) is unknown, never 0: 0 tells a folder or
// an empty file. A time that cannot be read is 0. A plain value.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

struct ManifestFileInfo {
    std::optional<uint64_t> nSize;
    int64_t nLastModified = 0;
    int64_t nLastStatusChange = 0;
    int64_t nBirth = 0;

    bool operator==(const ManifestFileInfo&) const = default;
};

// A real value of the list as a whole number, truncated toward zero; nothing for NaN or a value
// outside 64 bits (both readers of the blob read reals so).
inline std::optional<int64_t> ManifestWholeNumber(double v) {
    if (!(v >= -9.2e18 && v <= 9.2e18)) return std::nullopt;
    return int64_t(std::trunc(v));
}
