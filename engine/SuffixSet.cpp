/*
 * Cuts the list at each semicolon and collects the lower-cased extensions, so "*.JPG;gif;*.jpg;"
 * leaves the single entry jpg: gif lacks the "*." and the repeat merges.
 */
#include "SuffixSet.h"

#include "TextHelpers.h"

SuffixSet SuffixSet::Parse(std::string_view listText) {
    SuffixSet set;
    size_t pos = 0;
    while (pos < listText.size()) {
        const size_t end = listText.find(';', pos);
        if (end == std::string_view::npos) break;  // an item without its closing ";" is no item
        std::string_view item = listText.substr(pos, end - pos);
        pos = end + 1;
        if (!item.starts_with("*.")) continue;
        item.remove_prefix(2);
        std::string ext(item);
        set.m_exts.insert(AsciiToLower(ext));
    }
    return set;
}
