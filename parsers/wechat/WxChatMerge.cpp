#include "WxChatMerge.h"

#include "CScanManager.h"
#include "EngineLog.h"
#include "TextHelpers.h"
#include "WxMessageContent.h"

#include <algorithm>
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

// The conversations of each partner in list order, each with an index of its messages once a
// second record of that partner looks into it (the first walks the list: most partners have one).
struct WxChatMerge::SessionTargets {
    struct Target {
        WxChatNode* chat;
        std::unique_ptr<WxChatMessageIndex> index;
        bool looked = false;
    };
    std::unordered_map<const WxContactNode*, std::vector<Target>> byPartner;

    explicit SessionTargets(ScanNodeList<WxChatNode>& chats) {
        for (WxChatNode& chat : chats) byPartner[chat.pContact].push_back({&chat, nullptr, false});
    }
    static bool Holds(Target& t, const WxMessageNode& m) {
        if (t.index) return t.index->FindDuplicate(m) != nullptr;
        if (!t.looked) {
            t.looked = true;
            return IsDuplicateWxMessage(m, *t.chat);
        }
        t.index = std::make_unique<WxChatMessageIndex>(*t.chat);
        return t.index->FindDuplicate(m) != nullptr;
    }
    static void Append(Target& t, std::unique_ptr<WxMessageNode> m) {
        if (t.index) t.index->PushBack(std::move(m));
        else t.chat->MessageList.PushBack(std::move(m));
    }
    size_t CutLookups() const {
        size_t cut = 0;
        for (const auto& [partner, targets] : byPartner)
            for (const Target& t : targets) cut += t.index ? t.index->CutLookups() : 0;
        return cut;
    }
};

void WxChatMerge::MergeSessionMessage(const WxSessionRecord& record, SessionTargets& targets) {
    std::unique_ptr<WxMessageNode> m = m_builder.BuildSessionMessage(record);
    if (!m) return;
    auto& chats = targets.byPartner[record.pSessionContact];
    for (SessionTargets::Target& t : chats)
        if (SessionTargets::Holds(t, *m)) return;
    if (chats.empty()) {
        auto chat = std::make_unique<WxChatNode>();
        chat->pContact = record.pSessionContact;
        chats.push_back({Chats().PushFront(std::move(chat)), nullptr, false});
    }
    SessionTargets::Append(chats.back(), std::move(m));
}

// The conversations with a known partner in list order, and their messages at the times that
// the unknown conversations hold: one pass over the list for the whole merge. A lookup visits at
// most kMaxSameTimeCompared messages of one time; the conversations that receive messages get
// an index of their own.
struct WxChatMerge::TargetIndex {
    std::vector<WxChatNode*> eligible;
    std::unordered_map<const WxChatNode*, size_t> order;
    std::unordered_map<int64_t, std::vector<std::pair<size_t, const WxMessageNode*>>> byTime;
    std::unordered_map<size_t, std::unique_ptr<WxChatMessageIndex>> messages;
    size_t cutLookups = 0;

    void Add(size_t chat, const WxMessageNode& m) {
        const auto it = byTime.find(m.lTime);
        if (it != byTime.end()) it->second.push_back({chat, &m});
    }
    // Calls visit(chat, message) for the messages of u's time, in the order they were added,
    // until it returns false or the lookup has visited its share.
    template <typename Visit>
    void ForSameTime(const WxMessageNode& u, Visit visit) {
        const auto it = byTime.find(u.lTime);
        if (it == byTime.end()) return;
        const auto& same = it->second;
        const size_t n = std::min(same.size(), WxChatMessageIndex::kMaxSameTimeCompared);
        for (size_t k = 0; k < n; ++k)
            if (!visit(same[k].first, *same[k].second)) return;
        if (n < same.size()) ++cutLookups;
    }
    bool MatchesIn(size_t chat, const WxMessageNode& u) {
        bool found = false;
        ForSameTime(u, [&](size_t i, const WxMessageNode& c) {
            found = i == chat && MatchesUnknown(c, u);
            return !found;
        });
        return found;
    }
    // The first conversation in list order with a matching message.
    std::optional<size_t> FirstMatch(const WxMessageNode& u) {
        std::optional<size_t> best;
        ForSameTime(u, [&](size_t i, const WxMessageNode& c) {
            if ((!best || i < *best) && MatchesUnknown(c, u)) best = i;
            return true;
        });
        return best;
    }
    WxChatMessageIndex& MessagesOf(size_t chat) {
        auto& index = messages[chat];
        if (!index) index = std::make_unique<WxChatMessageIndex>(*eligible[chat]);
        return *index;
    }
    size_t CutLookups() const {
        size_t cut = cutLookups;
        for (const auto& [chat, index] : messages) cut += index->CutLookups();
        return cut;
    }
};

void WxChatMerge::MergeSessions(CWxSession& session, bool consume) {
    SessionTargets targets(Chats());
    auto& records = session.Records();
    for (size_t i = 0; i < records.size(); ++i) {
        if (m_engine.IsStopped()) break;
        if (!records[i]) continue;
        MergeSessionMessage(*records[i], targets);
        if (consume) session.FreeRecord(i);
    }
    TellCutLookups(targets.CutLookups());
}

void WxChatMerge::TellCutLookups(size_t cut) const {
    if (cut == 0) return;
    EngineLog("WeChat account " + std::to_string(m_accountIndex) + ": " + std::to_string(cut) +
              " messages were compared with only the first " + std::to_string(WxChatMessageIndex::kMaxSameTimeCompared) +
              " messages of their time in a conversation, more than any conversation holds; they are kept as new");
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
        if (m_engine.IsStopped()) break;
        MergeUnknownChat(*chat, index);
    }
    TellCutLookups(index.CutLookups());
}

void WxChatMerge::MergeUnknownChat(WxChatNode& unknown, TargetIndex& index) {
    std::optional<size_t> target;
    for (const WxMessageNode& u : unknown.MessageList) {
        if (!target) target = index.FirstMatch(u);
        else if (index.MatchesIn(0, u)) target = 0;
    }
    if (!target) return;
    WxChatMessageIndex& messages = index.MessagesOf(*target);
    WxChatNode& into = messages.Chat();
    while (WxMessageNode* u = unknown.MessageList.pHead()) {
        std::unique_ptr<WxMessageNode> moved;
        unknown.MessageList.Unlink(u, &moved);
        if (!moved->bFromMe) moved->pSender = ReceivedSenderIn(into, *moved, unknown.pContact);
        // Only a true duplicate is dropped; a received one lends the sender it has in the target
        // to a received message that names none.
        if (WxMessageNode* same = messages.FindDuplicate(*moved)) {
            if (!moved->bFromMe && !same->bFromMe && !same->pSender) same->pSender = moved->pSender;
            continue;
        }
        const WxMessageNode& placed = *moved;
        messages.InsertBeforeSameTime(std::move(moved));
        index.Add(*target, placed);
    }
}
