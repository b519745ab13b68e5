/*
 * Tests each node's type before reading it, so a null node or one of another kind gives an empty
 * result or no visits. Texts are copied out; array items and dictionary values stay pointers into
 * the caller's tree.
 */
#include "PlistValues.h"

#include <cstdlib>
#include <memory>

std::optional<std::string> PlistText(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    // The explicit length keeps zero bytes inside the text; a null pointer gives an empty string,
    // not nullopt.
    return text ? std::string(text, size_t(length)) : std::string();
}

std::vector<plist_t> PlistArrayItems(plist_t array) {
    std::vector<plist_t> items;
    if (!array || plist_get_node_type(array) != PLIST_ARRAY) return items;
    items.reserve(plist_array_get_size(array));
    plist_array_iter it = nullptr;
    plist_array_new_iter(array, &it);
    const std::unique_ptr<void, decltype(&std::free)> iterOwner(it, &std::free);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, it, &item);
        if (!item) break;
        items.push_back(item);
    }
    return items;
}

bool ForEachPlistDictItem(plist_t dict, const std::function<bool(const char* key, plist_t value)>& visit) {
    // True here too: only visit returning false makes the result false.
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return true;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    const std::unique_ptr<void, decltype(&std::free)> iterOwner(it, &std::free);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        // libplist allocates each key anew; it is freed as each turn ends, also on the early
        // return, so visit must copy a key it keeps.
        const std::unique_ptr<char, decltype(&std::free)> keyOwner(key, &std::free);
        if (!value) break;
        if (key && !visit(key, value)) return false;
    }
    return true;
}
