#include "KeyedArchiveRoot.h"

#include "PlistValues.h"

#include <algorithm>

namespace {

// An index into "$objects" resolved (rule K3), else the node itself.
plist_t Resolved(plist_t node, plist_t objects) {
    if (!node || plist_get_node_type(node) != PLIST_UID) return node;
    uint64_t index = 0;
    plist_get_uid_val(node, &index);
    if (index >= plist_array_get_size(objects)) return nullptr;
    return plist_array_get_item(objects, uint32_t(index));
}

plist_t ItemOfType(plist_t dict, const char* key, plist_type type) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    return node && plist_get_node_type(node) == type ? node : nullptr;
}

}  // namespace

KeyedArchiveRoot::KeyedArchiveRoot(plist_t archive) {
    if (!archive || plist_get_node_type(archive) != PLIST_DICT) return;
    plist_t objects = ItemOfType(archive, "$objects", PLIST_ARRAY);
    plist_t top = ItemOfType(archive, "$top", PLIST_DICT);
    plist_t rootIndex = ItemOfType(top, "root", PLIST_UID);
    if (!objects || !rootIndex) return;  // rule K1
    plist_t root = Resolved(rootIndex, objects);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return;  // rule K2

    plist_t keys = ItemOfType(root, "NS.keys", PLIST_ARRAY);
    plist_t values = ItemOfType(root, "NS.objects", PLIST_ARRAY);
    if (keys && values) {
        const uint32_t count = std::min(plist_array_get_size(keys), plist_array_get_size(values));  // rule K4
        for (uint32_t i = 0; i < count; ++i) {
            const auto key = PlistText(Resolved(plist_array_get_item(keys, i), objects));
            const auto value = PlistText(Resolved(plist_array_get_item(values, i), objects));
            if (key && value) m_texts.try_emplace(*key, *value);
        }
        return;
    }
    ForEachPlistDictItem(root, [&](const char* key, plist_t value) {
        if (auto text = PlistText(Resolved(value, objects))) m_texts.try_emplace(key, std::move(*text));
    });
}

std::optional<std::string> KeyedArchiveRoot::Text(std::string_view key) const {
    const auto it = m_texts.find(key);
    if (it == m_texts.end()) return std::nullopt;
    return it->second;
}
