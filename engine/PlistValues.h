// PlistValues: the small readers of libplist nodes that several engine units share: the text of
// a text node, and a walk over a dictionary's items. Nodes are borrowed; any thread.
#pragma once

#include <plist/plist.h>

#include <functional>
#include <optional>
#include <string>

// The node's text; nothing when it is no text node.
std::optional<std::string> PlistText(plist_t node);
// Calls visit(key, value) for each item of a dictionary node, in its order.
void ForEachPlistDictItem(plist_t dict, const std::function<void(const char* key, plist_t value)>& visit);
