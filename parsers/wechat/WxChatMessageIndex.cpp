#include "WxChatMessageIndex.h"

#include "WxChatMerge.h"

#include <iterator>

WxChatMessageIndex::WxChatMessageIndex(WxChatNode& chat) : m_chat(chat) {
    for (WxMessageNode& n : chat.MessageList) m_byTime[n.lTime].back.push_back(&n);
}

void WxChatMessageIndex::FindSuffixMinima() {
    if (m_suffixMinimaFound) return;
    m_suffixMinimaFound = true;
    for (WxMessageNode* n = m_chat.MessageList.pTail(); n; n = n->pPrev()) {
        if (m_suffixMinima.empty() || n->lTime < m_suffixMinima.begin()->first) m_suffixMinima.emplace_hint(m_suffixMinima.begin(), n->lTime, n);
    }
}

WxMessageNode* WxChatMessageIndex::FindDuplicate(const WxMessageNode& m) {
    return FirstAt(m.lTime, [&](WxMessageNode& s) { return IsSameWxMessage(m, s); });
}

void WxChatMessageIndex::PushBack(std::unique_ptr<WxMessageNode> m) {
    WxMessageNode* n = m_chat.MessageList.PushBack(std::move(m));
    if (!n) return;
    m_byTime[n->lTime].back.push_back(n);
    if (!m_suffixMinimaFound) return;
    // Every earlier message of this time or later is no longer below all that follow it.
    m_suffixMinima.erase(m_suffixMinima.lower_bound(n->lTime), m_suffixMinima.end());
    m_suffixMinima.emplace(n->lTime, n);
}

void WxChatMessageIndex::InsertBeforeSameTime(std::unique_ptr<WxMessageNode> m) {
    if (!m) return;
    FindSuffixMinima();
    const int64_t time = m->lTime;
    // The walk from the tail stops at the last message of an earlier time: the last suffix
    // minimum below `time` (none: the list holds no earlier message, m goes to the head).
    const auto later = m_suffixMinima.lower_bound(time);
    WxMessageNode* before = later == m_suffixMinima.begin() ? m_chat.MessageList.pHead() : std::prev(later)->second->pNext();
    WxMessageNode* n = m_chat.MessageList.InsertBefore(before, m);
    if (!n) return;
    m_byTime[time].front.push_back(n);
    // Everything after m is of its time or later; m is below all of it unless one is of its time.
    if (later == m_suffixMinima.end() || later->first != time) m_suffixMinima.emplace_hint(later, time, n);
}
