#include "ManifestFileBlob.h"

#include "BplistFileInfoReader.h"
#include "CHandles.h"

#include <cmath>

namespace {

// An integer value of the dictionary; 0 when the key is missing or holds no number.
int64_t IntegerValue(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node) return 0;
    switch (plist_get_node_type(node)) {
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return int64_t(v);
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            // Whole seconds, range-checked: NaN or a value outside 64 bits reads as 0.
            if (!(v >= -9.2e18 && v <= 9.2e18)) return 0;
            return int64_t(std::trunc(v));
        }
        default:
            return 0;
    }
}

}  // namespace

std::optional<ManifestFileInfo> ReadManifestFileBlobWithLibplist(std::span<const uint8_t> blob, PlistShape* shape) {
    const PlistPtr root = ParseCheckedPlist(blob, kManifestBlobLimits, shape);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || plist_array_get_size(objects) < 2)
        return std::nullopt;
    plist_t file = plist_array_get_item(objects, 1);
    if (!file || plist_get_node_type(file) != PLIST_DICT) return std::nullopt;
    ManifestFileInfo info;
    info.nSize = uint64_t(IntegerValue(file, "Size"));
    info.nLastModified = IntegerValue(file, "LastModified");
    info.nLastStatusChange = IntegerValue(file, "LastStatusChange");
    info.nBirth = IntegerValue(file, "Birth");
    return info;
}

std::optional<ManifestFileInfo> ReadManifestFileBlob(std::span<const uint8_t> blob, PlistShape* shape) {
    const BplistFileInfoResult fast = BplistFileInfoReader::Read(blob);
    if (fast.Ok()) {
        if (shape) *shape = PlistShape{};
        return fast.info;
    }
    return ReadManifestFileBlobWithLibplist(blob, shape);
}
