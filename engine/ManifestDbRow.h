// ManifestDbRow: one row of the Files table of a Manifest.db as the reader gives it (views into
// SQLite's memory or into a copy, valid until the callback returns). Plain values.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct ManifestDbRow {
    std::string_view sStoredFileId;  // empty when the column holds no text
    std::string_view sDomain;        // empty when the column holds no text
    std::string_view sRelativePath;  // empty when the column holds no text
    std::span<const uint8_t> file;   // empty when the column holds no blob
    int64_t nRowid = 0;
    bool bFromIndexes = false;  // rebuilt from the table's indexes (ManifestIndexRows): no blob
};

// Called for every row; returns false to end the walk.
using ManifestRowFn = std::function<bool(const ManifestDbRow&)>;
