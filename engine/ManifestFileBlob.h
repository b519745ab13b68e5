// ReadManifestFileBlob: size and times of one Manifest.db entry from its `file` blob, a
// keyed-archive property list whose $objects[1] dictionary holds "Size", "LastModified",
// "LastStatusChange" and "Birth". Binary lists take the fast byte reader; anything it does
// not recognise (XML lists, unusual encodings) is decoded in memory by libplist. Any thread.
#pragma once

#include "ManifestFileInfo.h"

#include <cstdint>
#include <optional>
#include <span>

// nullopt when the blob is no property list of that shape.
std::optional<ManifestFileInfo> ReadManifestFileBlob(std::span<const uint8_t> blob);

// The same through libplist alone (the fallback; also used to cross-check the fast reader).
std::optional<ManifestFileInfo> ReadManifestFileBlobWithLibplist(std::span<const uint8_t> blob);
