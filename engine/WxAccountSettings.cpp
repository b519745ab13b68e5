#include "WxAccountSettings.h"

#include "BackupFileAccess.h"
#include "ByteReader.h"
#include "CHandles.h"
#include "FieldReaders.h"
#include "KeyedArchiveRoot.h"
#include "PlistShapeCheck.h"
#include "PlistValues.h"
#include "StoredText.h"

#include <vector>

namespace {

// Settings files are a few kilobytes; nothing a phone writes there comes near this.
constexpr uintmax_t kMaxSettingsBytes = 64u << 20;

// The node's text; empty when it is no text.
std::string StringNode(plist_t node) { return PlistText(node).value_or(std::string()); }

bool BytesAt(std::span<const uint8_t> bytes, size_t pos, std::string_view what) {
    if (pos > bytes.size() || bytes.size() - pos < what.size()) return false;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + pos, what.size()) == what;
}

// Rule M2 at `pos` (the value length's first byte): the text and the offset of its first byte.
std::optional<std::pair<std::string, size_t>> ReadMmkvText(std::span<const uint8_t> bytes, size_t pos) {
    if (pos >= bytes.size()) return std::nullopt;
    uint64_t a = 0;
    const int32_t aLen = ReadProtoVarint(bytes.subspan(pos), a, true);
    if (aLen < 0) return std::nullopt;
    const size_t bAt = pos + size_t(aLen);
    uint64_t b = 0;
    const int32_t bLen = bAt < bytes.size() ? ReadProtoVarint(bytes.subspan(bAt), b, true) : -1;
    if (bLen < 0 || uint64_t(bLen) + b != a) return std::nullopt;
    ByteReader reader(bytes, bAt + size_t(bLen));
    const auto text = reader.TakeText(size_t(b));  // fits: rule F2 of the varint reader
    if (!text) return std::nullopt;
    return std::make_pair(std::string(*text), bAt + size_t(bLen));
}

// The avatar among the texts of "$objects": the last one with the host prefix, the walk ending
// at the first text ending in "132" (the full-size avatar) once an avatar was seen, or on a stop.
std::string AvatarByWalk(const std::vector<plist_t>& objects, const std::function<bool()>& stopRequested) {
    std::string candidate;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (PlistWalkStops(stopRequested, i)) break;
        const std::string text = StringNode(objects[i]);
        if (text.size() <= kWxAvatarHostPrefix.size()) continue;
        if (text.starts_with(kWxAvatarHostPrefix)) candidate = text;
        if (text.ends_with("132") && !candidate.empty()) break;
    }
    return candidate;
}

// The account's values by their keys in the archive's root object (the order of "$objects" is
// the encoder's); only an archive without the user name's key is read by position (user name
// at index 2, nick name at 3). The avatar: the small then the large head image URL by key, else
// the walk over every text. Every array is walked once (PlistValues); a stop ends the walks.
void ReadAccountValues(plist_t archive, plist_t objectArray, const std::function<bool()>& stopRequested,
                       WxAccountSettings& out) {
    const KeyedArchiveRoot keyed(archive, stopRequested);
    if (keyed.Stopped()) return;
    const std::vector<plist_t> objects = PlistArrayItems(objectArray);
    if (const auto user = keyed.Text("UsrName")) {
        out.sUserName = *user;
        out.sNickName = keyed.Text("NickName").value_or(std::string());
    } else {
        if (objects.size() > 2) out.sUserName = StringNode(objects[2]);
        if (objects.size() > 3) out.sNickName = StringNode(objects[3]);
    }
    for (const char* key : {"HeadImgUrl", "HeadHDImgUrl"})
        if (auto url = keyed.Text(key); url && !url->empty()) {
            out.sHeadUrl = std::move(*url);
            return;
        }
    out.sHeadUrl = AvatarByWalk(objects, stopRequested);
}

}  // namespace

std::optional<WxAccountSettings> ReadWxAccountSettings(std::string_view path, const std::filesystem::path& folder,
                                                       const std::function<bool()>& stopRequested) {
    if (!IsValidUtf8(path)) return std::nullopt;
    WxAccountSettings out;
    const auto bytes = ReadRegularFile(std::string(path), kMaxSettingsBytes, nullptr, folder);
    if (!bytes || bytes->empty()) return out;
    const PlistPtr root = ParseCheckedPlistFile(*bytes, "mmsetting.archive");
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return out;
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY) return out;

    ReadAccountValues(root.get(), objects, stopRequested, out);
    return out;
}

MmkvAccountValues ScanMmkvSettings(std::span<const uint8_t> bytes, std::string_view userName) {
    MmkvAccountValues out;
    if (userName.empty()) return out;
    bool seen = false, have87 = false, have88 = false, haveHead = false;
    static constexpr std::string_view k87("\x02" "87", 3), k88("\x02" "88", 3), kHead = "headimgurl";
    size_t pos = 0;
    while (pos < bytes.size() && !(have87 && have88 && haveHead)) {
        if (BytesAt(bytes, pos, userName)) {  // rule M1
            pos += userName.size();
            seen = true;
        }
        bool took = false;
        if (seen && pos < bytes.size()) {
            struct Key {
                std::string_view bytes;
                size_t minPos;
                bool* have;
                std::string* value;
            };
            const Key keys[] = {{k87, 4, &have87, &out.sWxId}, {k88, 4, &have88, &out.sNickName},
                                {kHead, 11, &haveHead, &out.sHeadUrl}};  // rule M3
            for (const Key& key : keys) {
                if (*key.have || pos < key.minPos || !BytesAt(bytes, pos, key.bytes)) continue;
                if (auto value = ReadMmkvText(bytes, pos + key.bytes.size())) {
                    *key.value = std::move(value->first);
                    *key.have = true;
                    pos = value->second;  // go on at the value's first byte
                    took = true;
                }
                break;  // one key per position (the keys cannot overlap)
            }
        }
        if (!took) ++pos;
    }
    return out;
}
