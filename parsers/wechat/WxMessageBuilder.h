// WxMessageBuilder: turns a chat-table row or a session record of one WeChat account into a
// message node: kind, sender (the owner, a group member found or added, or the partner) and
// content by kind. Shared by every chat reader of the older and the newer store. Borrows the
// engine (contacts, pSelfContact, account record). Scan worker only.
#pragma once

#include "ScanNodes.h"
#include "WxMessageRow.h"
#include "WxSessionRecord.h"

#include <cstdint>
#include <memory>
#include <string_view>

class CScanManager;

class WxMessageBuilder {
public:
    WxMessageBuilder(CScanManager& engine, int32_t nAccountIndex);

    // A row of a chat table with its conversation's partner; null when the row is dropped
    // (no sender, an id-less card, a kind outside the list). The content is never absent.
    std::unique_ptr<WxMessageNode> BuildMessage(const WxMessageRow& row, WxContactNode* partner);
    // A session record's last message (deleted); null when it is dropped.
    std::unique_ptr<WxMessageNode> BuildSessionMessage(const WxSessionRecord& record);

    // Sender of a row whose partner is known / a placeholder; the cursor may move past a
    // "member:\n" prefix. False drops the message.
    bool ResolveSender(std::string_view& cursor, WxMessageNode& node, WxContactNode* partner);
    bool ResolveUnknownChatSender(std::string_view& cursor, WxMessageNode& node, WxContactNode* partner);

    CScanManager& Engine() const { return m_engine; }
    int32_t AccountIndex() const { return m_accountIndex; }

private:
    // The account's contact of that name, or a new kind-4 one; null for an empty name.
    WxContactNode* FindOrAddChatContact(std::string_view userName);
    // The member named by the two "fromusername" forms, or nothing.
    static std::string_view FromUserName(std::string_view text);

    CScanManager& m_engine;
    int32_t m_accountIndex;
    std::string m_ownerName;  // the account record's sWxId
};
