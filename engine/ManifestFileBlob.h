// ReadManifestFileBlob: size and times of one Manifest.db entry from its `file` blob, a
// keyed-archive property list whose $objects[1] dictionary holds "Size", "LastModified",
// "LastStatusChange" and "Birth". Binary lists are read by the byte reader, which reads only
// those few objects, as libplist would read them, and builds nothing else; a binary list it
// refuses is not read (the shape check says why). XML lists are decoded in memory by libplist,
// after the shape check with the limits of such a blob (no real one nests past a few levels,
// holds more than some dozens of nodes or spells out more than some kilobytes). Any thread.
#pragma once

#include "ManifestFileInfo.h"
#include "PlistShapeCheck.h"

#include <cstdint>
#include <optional>
#include <span>

inline constexpr PlistLimits kManifestBlobLimits{16, 4096, 1 << 20};

// nullopt when the blob is no property list of that shape. `shape`, when given, receives what
// the shape check found (Ok when the byte reader took the blob).
std::optional<ManifestFileInfo> ReadManifestFileBlob(std::span<const uint8_t> blob, PlistShape* shape = nullptr);

// The same through libplist alone (XML lists; also used to cross-check the byte reader).
std::optional<ManifestFileInfo> ReadManifestFileBlobWithLibplist(std::span<const uint8_t> blob,
                                                                 PlistShape* shape = nullptr);
