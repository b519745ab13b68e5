/*
 * Reads the root object of a keyed archive into a map of texts when constructed, so that later
 * lookups need no property list. The object array is flattened first, because the root and then
 * each key and value may be an index into it. A malformed archive leaves the map empty without
 * marking it stopped.
 */
#include "KeyedArchiveRoot.h"

#include "PlistValues.h"

#include <algorithm>
#include <vector>

namespace {

// An index into "$objects" resolved (rule K3), else the node itself.
plist_t Resolved(plist_t node, const std::vector<plist_t>& objects) {
    if (!node || plist_get_node_type(node) != PLIST_UID) return node;
    uint64_t index = 0;
    plist_get_uid_val(node, &index);
    return index < objects.size() ? objects[size_t(index)] : nullptr;
}

// A null dictionary gives null, so lookups can be chained: without "$top" the search for "root"
// finds nothing, and one test covers both.
plist_t ItemOfType(plist_t dict, const char* key, plist_type type) {
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    return node && plist_get_node_type(node) == type ? node : nullptr;
}

}  // namespace

KeyedArchiveRoot::KeyedArchiveRoot(plist_t archive, const std::function<bool()>& stopRequested) {
    if (!archive || plist_get_node_type(archive) != PLIST_DICT) return;
    plist_t objectArray = ItemOfType(archive, "$objects", PLIST_ARRAY);
    plist_t top = ItemOfType(archive, "$top", PLIST_DICT);
    plist_t rootIndex = ItemOfType(top, "root", PLIST_UID);
    if (!objectArray || !rootIndex) return;  // rule K1
    const std::vector<plist_t> objects = PlistArrayItems(objectArray);  // rule K5
    plist_t root = Resolved(rootIndex, objects);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return;  // rule K2

    plist_t keyArray = ItemOfType(root, "NS.keys", PLIST_ARRAY);
    plist_t valueArray = ItemOfType(root, "NS.objects", PLIST_ARRAY);
    if (keyArray && valueArray) {
        const std::vector<plist_t> keys = PlistArrayItems(keyArray);
        const std::vector<plist_t> values = PlistArrayItems(valueArray);
        const size_t count = std::min(keys.size(), values.size());  // rule K4
        for (size_t i = 0; i < count; ++i) {
            if (PlistWalkStops(stopRequested, i)) {  // rule K5
                m_stopped = true;
                return;
            }
            const auto key = PlistText(Resolved(keys[i], objects));
            const auto value = PlistText(Resolved(values[i], objects));
            // The first of two equal keys keeps its value; a pair with a side that is no text is
            // dropped alone.
            if (key && value) m_texts.try_emplace(*key, *value);
        }
        // Falling through would read the root's own entries, "NS.keys" among them, as values. A
        // root with only one of the two arrays does take that path.
        return;
    }
    size_t index = 0;
    m_stopped = !ForEachPlistDictItem(root, [&](const char* key, plist_t value) {
        if (PlistWalkStops(stopRequested, index++)) return false;  // rule K5
        if (auto text = PlistText(Resolved(value, objects))) m_texts.try_emplace(key, std::move(*text));
        return true;
    });
}

std::optional<std::string> KeyedArchiveRoot::Text(std::string_view key) const {
    const auto it = m_texts.find(key);
    if (it == m_texts.end()) return std::nullopt;
    return it->second;
}
