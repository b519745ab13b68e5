// PlistValues: the small readers of libplist nodes that several units share: the text of a text
// node, and the walks over an array's and a dictionary's items. libplist finds an item of an
// array or a dictionary read from a binary list by walking from its first item, so a walk that
// fetches items by position or key costs the square of their number: every walk goes through
// the iterators here, which take each item once. Nodes are borrowed; any thread.
#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How many items a walk takes between two looks at a stop request.
inline constexpr size_t kPlistStopCheckItems = 4096;

// Whether a walk at its item `index` ends on the stop request (asked every kPlistStopCheckItems
// items; an empty request never ends it).
inline bool PlistWalkStops(const std::function<bool()>& stopRequested, size_t index) {
    return stopRequested && index % kPlistStopCheckItems == 0 && stopRequested();
}

// The node's text; nothing when it is no text node.
std::optional<std::string> PlistText(plist_t node);
// The items of an array node in their order, taken in one pass; empty for any other node.
std::vector<plist_t> PlistArrayItems(plist_t array);
// Calls visit(key, value) for each item of a dictionary node, in its order, until visit returns
// false; false when visit ended the walk.
bool ForEachPlistDictItem(plist_t dict, const std::function<bool(const char* key, plist_t value)>& visit);
