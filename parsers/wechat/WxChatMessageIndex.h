// WxChatMessageIndex: one conversation's messages by time, built in one pass and kept up to date
// as a merge files messages through it, so that the duplicate test compares only messages of the
// same time and placement by time needs no walk of the list. Borrows the conversation (which
// must change only through the index while it is used). Scan worker only.
#pragma once

#include "ScanNodes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class WxChatMessageIndex {
public:
    // Messages of one time compared per lookup at most: a conversation holds a handful per
    // second; past this the message counts as new (kept) and CutLookups() says so.
    static constexpr size_t kMaxSameTimeCompared = 512;

    explicit WxChatMessageIndex(WxChatNode& chat);

    WxChatNode& Chat() const { return m_chat; }
    // The message of the conversation that makes m a duplicate (IsSameWxMessage), the first in
    // list order, or null. (A message placed before its time's others counts as their first,
    // which it is in a conversation in time order.)
    WxMessageNode* FindDuplicate(const WxMessageNode& m);
    // The first message of that time (in list order) for which match(message) holds, or null.
    template <typename Match>
    WxMessageNode* FirstAt(int64_t time, Match match);
    // Whether the conversation holds a message of that time.
    bool HasAt(int64_t time) const { return m_byTime.count(time) > 0; }
    // Appends m at the tail.
    void PushBack(std::unique_ptr<WxMessageNode> m);
    // Inserts m after the messages of an earlier time (before those of its own time), as
    // InsertBeforeSameTime does.
    void InsertBeforeSameTime(std::unique_ptr<WxMessageNode> m);
    // Lookups that stopped at kMaxSameTimeCompared.
    size_t CutLookups() const { return m_cutLookups; }
    // Messages compared by all lookups so far.
    size_t Compared() const { return m_compared; }

private:
    // The messages of one time in list order: `front` holds those placed before the others,
    // newest first; `back` the rest.
    struct SameTime {
        std::vector<WxMessageNode*> front;
        std::vector<WxMessageNode*> back;
    };
    // Lists the suffix minima on first use (only placement by time needs them).
    void FindSuffixMinima();

    WxChatNode& m_chat;
    std::unordered_map<int64_t, SameTime> m_byTime;
    // Messages whose time is below every later one's, by time: the last of them below t is where
    // the walk from the tail for t stops.
    std::map<int64_t, WxMessageNode*> m_suffixMinima;
    bool m_suffixMinimaFound = false;
    size_t m_cutLookups = 0;
    size_t m_compared = 0;
};

template <typename Match>
WxMessageNode* WxChatMessageIndex::FirstAt(int64_t time, Match match) {
    const auto it = m_byTime.find(time);
    if (it == m_byTime.end()) return nullptr;
    const SameTime& same = it->second;
    size_t left = kMaxSameTimeCompared;
    auto compare = [&](WxMessageNode* s) {
        --left;
        ++m_compared;
        return match(*s);
    };
    for (auto s = same.front.rbegin(); s != same.front.rend() && left > 0; ++s)
        if (compare(*s)) return *s;
    for (auto s = same.back.begin(); s != same.back.end() && left > 0; ++s)
        if (compare(*s)) return *s;
    if (left == 0 && same.front.size() + same.back.size() > kMaxSameTimeCompared) ++m_cutLookups;
    return nullptr;
}
