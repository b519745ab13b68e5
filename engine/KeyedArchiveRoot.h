// KeyedArchiveRoot: the text values of a keyed archive's root object, by key. A keyed archive is
// a property list whose "$objects" array holds every object once; "$top" names the root object
// ("root", an index into "$objects"). The root is a dictionary whose keys lead to their values
// directly or through an index into "$objects"; an archived dictionary keeps its keys and values
// in the parallel arrays "NS.keys" and "NS.objects" instead. Which index an object gets is the
// encoder's choice, so values are read by key, never by position.
// Rules (a value that breaks one is not taken):
//   K1 "$top" is a dictionary whose "root" is an index below the size of "$objects".
//   K2 the root object is a dictionary.
//   K3 a value (or an NS.keys key) that is an index must be below the size of "$objects";
//      what it leads to is taken only when it is a text (no further indexes are followed).
//   K4 NS.keys and NS.objects pair up to the shorter of the two.
//   K5 every array is walked once, its items taken in one pass (PlistValues), so an archive of n
//      items costs n, not n squared; a stop request ends the walk (the values read so far stay).
// Reads a borrowed property list once; the values are copies. Any thread.
#pragma once

#include <plist/plist.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class KeyedArchiveRoot {
public:
    // `archive` is the whole property list (a dictionary with "$top" and "$objects"); it is only
    // read during construction. `stopRequested` (may be empty) is rule K5's stop request.
    explicit KeyedArchiveRoot(plist_t archive, const std::function<bool()>& stopRequested = {});

    // The text under the key; nothing when the root has no such key or its value is no text.
    std::optional<std::string> Text(std::string_view key) const;
    bool Empty() const { return m_texts.empty(); }
    // A stop request ended the walk before its end.
    bool Stopped() const { return m_stopped; }

private:
    std::map<std::string, std::string, std::less<>> m_texts;
    bool m_stopped = false;
};
