#include "ManifestFileBlob.h"

#include "BplistFileInfoReader.h"
#include "CHandles.h"

namespace {

// A number of the dictionary (an integer, or a real as a whole number); nothing when the key is
// missing or holds no number.
std::optional<int64_t> NumberValue(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return int64_t(v);
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return ManifestWholeNumber(v);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<ManifestFileInfo> ReadManifestFileBlobWithLibplist(std::span<const uint8_t> blob, PlistShape* shape) {
    const PlistPtr root = ParseCheckedPlist(blob, kManifestBlobLimits, shape);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || plist_array_get_size(objects) < 2)
        return std::nullopt;
    plist_t file = plist_array_get_item(objects, 1);  // the second item: one step from the first
    if (!file || plist_get_node_type(file) != PLIST_DICT) return std::nullopt;
    ManifestFileInfo info;
    if (const auto size = NumberValue(file, "Size")) info.nSize = uint64_t(*size);
    info.nLastModified = NumberValue(file, "LastModified").value_or(0);
    info.nLastStatusChange = NumberValue(file, "LastStatusChange").value_or(0);
    info.nBirth = NumberValue(file, "Birth").value_or(0);
    return info;
}

std::optional<ManifestFileInfo> ReadManifestFileBlob(std::span<const uint8_t> blob, PlistShape* shape) {
    const BplistFileInfoResult fast = BplistFileInfoReader::Read(blob);
    if (fast.Ok()) {
        if (shape) *shape = PlistShape{};
        return fast.info;
    }
    if (!fast.Binary()) return ReadManifestFileBlobWithLibplist(blob, shape);
    // A binary list the byte reader refuses is no file's metadata that libplist would read
    // either: it is not built (its references may spell out a megabyte); the shape check names
    // what is wrong with it, when it finds anything.
    if (shape) *shape = CheckPlistShape(blob, kManifestBlobLimits);
    return std::nullopt;
}
