// Fuzz target: bytes into the byte reader of Manifest.db file blobs. An input whose first
// byte is odd is used as it is; otherwise its bytes are laid over a valid keyed archive made
// at start-up (so that damage deep inside the structure is reached quickly), chosen by the
// first byte's bits: 0x02 one that also references a text of 4 KiB from 200 entries (libplist's
// writer shares equal texts), so that changed counts and references multiply what it spells
// out; 0x04 a Size that is a real, 0x08 one that is a text, 0x10 none at all; 0x20 a key that
// libplist writes as UTF-16 first in the file's dictionary. Whatever the byte reader accepts,
// libplist must read to the same four values (when the shape check lets it read it at all).
#include "BplistFileInfoReader.h"
#include "CHandles.h"
#include "ManifestFileBlob.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ValidArchive(uint8_t variant) {
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t file = plist_new_dict();
    if (variant & 0x20) plist_dict_set_item(file, "Gr\xC3\xB6\xC3\x9F" "e", plist_new_uint(5));
    if (variant & 0x04) plist_dict_set_item(file, "Size", plist_new_real(123456789.5));
    else if (variant & 0x08) plist_dict_set_item(file, "Size", plist_new_string("123456789"));
    else if (!(variant & 0x10)) plist_dict_set_item(file, "Size", plist_new_uint(123456789));
    plist_dict_set_item(file, "LastModified", plist_new_uint(1500000000));
    plist_dict_set_item(file, "LastStatusChange", plist_new_uint(5000000000));
    plist_dict_set_item(file, "Birth", plist_new_uint(77));
    plist_dict_set_item(file, "RelativePath", plist_new_uid(2));
    plist_array_append_item(objects, file);
    plist_array_append_item(objects, plist_new_string("Library/SMS/sms.db"));
    if (variant & 0x02) {
        const std::string text(4096, 't');
        plist_t shared = plist_new_array();
        for (int i = 0; i < 200; ++i) plist_array_append_item(shared, plist_new_string(text.c_str()));
        plist_array_append_item(objects, shared);
    }
    plist_dict_set_item(root.get(), "$objects", objects);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    std::vector<uint8_t> out(bin, bin + length);
    plist_to_bin_free(bin);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::vector<uint8_t>> kValid = [] {
        std::vector<std::vector<uint8_t>> archives;
        for (int variant = 0; variant < 64; variant += 2) archives.push_back(ValidArchive(uint8_t(variant)));
        return archives;
    }();
    std::vector<uint8_t> blob;
    if (size > 0 && (data[0] & 1) == 0) {
        // Pairs (position, xor mask) over the valid archive; a trailing odd byte cuts it.
        blob = kValid[(data[0] & 0x3F) / 2];
        for (size_t i = 1; i + 1 < size; i += 2) blob[data[i] % blob.size()] ^= data[i + 1];
        if (size % 2 == 0) blob.resize(data[size - 1] % (blob.size() + 1));
    } else {
        blob.assign(data, data + size);
    }
    ReadManifestFileBlob(blob);  // whichever reader takes the bytes copes with them
    const BplistFileInfoResult fast = BplistFileInfoReader::Read(blob);
    if (!fast.Ok()) return 0;
    const auto reference = ReadManifestFileBlobWithLibplist(blob);
    if (reference && !(*reference == fast.info)) std::abort();
    return 0;
}
