// ManifestFileInfo: the four values the manifest reader takes from a Manifest.db entry's
// `file` property list: size and three times (Unix seconds, 64 bits wide). A plain value.
#pragma once

#include <cstdint>

struct ManifestFileInfo {
    uint64_t nSize = 0;
    int64_t nLastModified = 0;
    int64_t nLastStatusChange = 0;
    int64_t nBirth = 0;

    bool operator==(const ManifestFileInfo&) const = default;
};
