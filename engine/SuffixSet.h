// SuffixSet: one suffix class of the media pass as a set of lower-case extensions, parsed from
// the configuration's list text ("*.jpg;*.png;..."). Membership is exact: an extension belongs
// only when the list names it as a whole item. Immutable after Parse; any thread may read it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

class SuffixSet {
public:
    // Items are "*." + extension + ";"; text outside that form is ignored. Case is folded.
    static SuffixSet Parse(std::string_view listText);

    // ext must already be lower-case.
    bool Contains(std::string_view ext) const { return m_exts.count(std::string(ext)) != 0; }
    bool Empty() const { return m_exts.empty(); }

private:
    std::unordered_set<std::string> m_exts;
};
