#include "WxChatMerge.h"

#include "CScanManager.h"
#include "TextHelpers.h"
#include "WxMessageContent.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::string_view kRedPacketTitle = "微信红包";

// Position after the messages of an earlier (orEqual: or equal) time, walking from the tail,
// where carved and side-source messages mostly land.
int32_t PositionByTime(const WxChatNode& chat, int64_t time, bool orEqual) {
    int32_t k = chat.MessageList.nCount();
    for (const WxMessageNode* n = chat.MessageList.pTail(); n; n = n->pPrev(), --k) {
        if (n->lTime < time || (orEqual && n->lTime == time)) break;
    }
    return k;
}

bool IsEligibleTarget(const WxChatNode& c) { return c.pContact && c.pContact->eType != wxcontact::kUnknown; }

// The sender a received message of a placeholder conversation has once it is in `into`: in a
// one-to-one conversation its partner; in a group the member the message named, never the
// placeholder (which names no member: then none).
WxContactNode* ReceivedSenderIn(const WxChatNode& into, const WxMessageNode& moved, const WxContactNode* placeholder) {
    if (into.pContact->eType != wxcontact::kGroup) return into.pContact;
    return moved.pSender == placeholder ? nullptr : moved.pSender;
}

// Whether c (a message of a conversation with a known partner) matches u of an unknown one.
bool MatchesUnknown(const WxMessageNode& c, const WxMessageNode& u) {
    if (c.lTime != u.lTime) return false;
    if (c.eType == wxkind::kText) {
        if (LooseStringEqual(c.sContent, u.sContent, 3)) return true;
        const size_t comma = u.sContent.find(',');
        return comma != std::string::npos && std::string_view(c.sContent).starts_with(std::string_view(u.sContent).substr(0, comma));
    }
    if (c.eType == wxkind::kRedPacket) return u.eType == wxkind::kRedPacket;
    return true;
}

}  // namespace

bool IsSameWxMessage(const WxMessageNode& m, WxMessageNode& s) {
    if (s.lTime != m.lTime) return false;
    switch (m.eType) {
        case wxkind::kRedPacket:
            if (s.eType == wxkind::kText && s.bDelete && std::string_view(s.sContent).starts_with(kRedPacketTitle)) {
                s.eType = wxkind::kRedPacket;
                return true;
            }
            return s.eType == wxkind::kRedPacket;
        case wxkind::kLink: return s.eType == wxkind::kLink && s.sContent == m.sContent;
        case wxkind::kText: return LooseStringEqual(m.sContent, s.sContent, 3);
        default: return s.eType == m.eType;
    }
}

WxMessageNode* FindDuplicateWxMessage(const WxMessageNode& m, WxChatNode& chat) {
    for (WxMessageNode& s : chat.MessageList)
        if (IsSameWxMessage(m, s)) return &s;
    return nullptr;
}

bool IsDuplicateWxMessage(const WxMessageNode& m, WxChatNode& chat) { return FindDuplicateWxMessage(m, chat) != nullptr; }

void InsertAfterSameTime(WxChatNode& chat, std::unique_ptr<WxMessageNode> m) {
    const int32_t k = PositionByTime(chat, m->lTime, true);
    (void)InsertNodeAt(chat.MessageList, m, k);
}

void InsertBeforeSameTime(WxChatNode& chat, std::unique_ptr<WxMessageNode> m) {
    const int32_t k = PositionByTime(chat, m->lTime, false);
    (void)InsertNodeAt(chat.MessageList, m, k);
}

WxChatMerge::WxChatMerge(CScanManager& engine, int32_t nAccountIndex)
    : m_engine(engine), m_accountIndex(nAccountIndex), m_builder(engine, nAccountIndex) {}

ScanNodeList<WxChatNode>& WxChatMerge::Chats() const { return m_engine.WxChatLists[m_accountIndex]; }

void WxChatMerge::MergeSessionMessage(const WxSessionRecord& record) {
    std::unique_ptr<WxMessageNode> m = m_builder.BuildSessionMessage(record);
    if (!m) return;
    WxChatNode* last = nullptr;
    for (WxChatNode& chat : Chats()) {
        if (chat.pContact != record.pSessionContact) continue;
        if (IsDuplicateWxMessage(*m, chat)) return;
        last = &chat;
    }
    if (!last) {
        auto chat = std::make_unique<WxChatNode>();
        chat->pContact = record.pSessionContact;
        last = Chats().PushFront(std::move(chat));
    }
    last->MessageList.PushBack(std::move(m));
}

// The conversations with a known partner in list order, and their messages at the times that
// the unknown conversations hold: one pass over the list for the whole merge.
struct WxChatMerge::TargetIndex {
    std::vector<WxChatNode*> eligible;
    std::unordered_map<const WxChatNode*, size_t> order;
    std::unordered_map<int64_t, std::vector<std::pair<size_t, const WxMessageNode*>>> byTime;

    void Add(size_t chat, const WxMessageNode& m) {
        const auto it = byTime.find(m.lTime);
        if (it != byTime.end()) it->second.push_back({chat, &m});
    }
    bool MatchesIn(size_t chat, const WxMessageNode& u) const {
        const auto it = byTime.find(u.lTime);
        if (it == byTime.end()) return false;
        for (const auto& [i, c] : it->second)
            if (i == chat && MatchesUnknown(*c, u)) return true;
        return false;
    }
    // The first conversation in list order with a matching message.
    std::optional<size_t> FirstMatch(const WxMessageNode& u) const {
        const auto it = byTime.find(u.lTime);
        if (it == byTime.end()) return std::nullopt;
        std::optional<size_t> best;
        for (const auto& [i, c] : it->second)
            if ((!best || i < *best) && MatchesUnknown(*c, u)) best = i;
        return best;
    }
};

void WxChatMerge::MergeSessions(CWxSession& session, bool consume) {
    auto& records = session.Records();
    for (size_t i = 0; i < records.size(); ++i) {
        if (m_engine.IsStopped()) return;
        if (!records[i]) continue;
        MergeSessionMessage(*records[i]);
        if (consume) session.FreeRecord(i);
    }
}

void WxChatMerge::MergeUnknownChats() {
    std::vector<WxChatNode*> unknown;
    TargetIndex index;
    for (WxChatNode& chat : Chats()) {
        if (chat.pContact && chat.pContact->eType == wxcontact::kUnknown) unknown.push_back(&chat);
        else if (IsEligibleTarget(chat)) {
            index.order[&chat] = index.eligible.size();
            index.eligible.push_back(&chat);
        }
    }
    if (unknown.empty() || index.eligible.empty()) return;
    for (WxChatNode* chat : unknown)
        for (const WxMessageNode& u : chat->MessageList) index.byTime.try_emplace(u.lTime);
    for (size_t i = 0; i < index.eligible.size(); ++i)
        for (const WxMessageNode& c : index.eligible[i]->MessageList) index.Add(i, c);
    for (WxChatNode* chat : unknown) {
        if (m_engine.IsStopped()) return;
        MergeUnknownChat(*chat, index);
    }
}

void WxChatMerge::MergeUnknownChat(WxChatNode& unknown, TargetIndex& index) {
    std::optional<size_t> target;
    for (const WxMessageNode& u : unknown.MessageList) {
        if (!target) target = index.FirstMatch(u);
        else if (index.MatchesIn(0, u)) target = 0;
    }
    if (!target) return;
    WxChatNode& into = *index.eligible[*target];
    while (WxMessageNode* u = unknown.MessageList.pHead()) {
        std::unique_ptr<WxMessageNode> moved;
        unknown.MessageList.Unlink(u, &moved);
        if (!moved->bFromMe) moved->pSender = ReceivedSenderIn(into, *moved, unknown.pContact);
        // Only a true duplicate is dropped; a received one lends the sender it has in the target
        // to a received message that names none.
        if (WxMessageNode* same = FindDuplicateWxMessage(*moved, into)) {
            if (!moved->bFromMe && !same->bFromMe && !same->pSender) same->pSender = moved->pSender;
            continue;
        }
        const WxMessageNode& placed = *moved;
        InsertBeforeSameTime(into, std::move(moved));
        index.Add(*target, placed);
    }
}
