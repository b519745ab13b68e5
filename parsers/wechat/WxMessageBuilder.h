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

// The store's rules where the older and the newer store differ: in the newer one the owner is
// named by the account's user name, every sender goes through ResolveSender (also with a
// placeholder partner), a group row naming no member is kept without sender, and a call without
// duration reads "0".
enum class WxStoreRules { Older, Newer };

class WxMessageBuilder {
public:
    WxMessageBuilder(CScanManager& engine, int32_t nAccountIndex, WxStoreRules rules = WxStoreRules::Older);

    // A row of a chat table with its conversation's partner; null when the row is dropped
    // (no sender, an id-less card, a kind outside the list). The content is never absent.
    std::unique_ptr<WxMessageNode> BuildMessage(const WxMessageRow& row, WxContactNode* partner);
    // A session record's last message (deleted); null when it is dropped.
    std::unique_ptr<WxMessageNode> BuildSessionMessage(const WxSessionRecord& record);

    // Sender of a row whose partner is known / a placeholder; the cursor may move past a
    // "member:\n" prefix. False drops the message. A system message of a group names no member
    // (no prefix, no "fromusername"): it is kept without a sender and its whole text stays.
    bool ResolveSender(std::string_view& cursor, WxMessageNode& node, WxContactNode* partner);
    bool ResolveUnknownChatSender(std::string_view& cursor, WxMessageNode& node, WxContactNode* partner);
    // The content of a node whose kind and sender are set, from the text after any sender prefix;
    // a live row's media kinds get their paths under `mediaFolder` (none when it is empty). False
    // drops the message (an id-less card, a kind outside the list).
    bool BuildContent(std::string_view cursor, bool bDeleted, int32_t nMesLocalID, std::string_view mediaFolder,
                      WxMessageNode& node) const;
    // The folder part of a conversation's media paths: the hex digits of its chat table's name
    // (the folders are named after the table), else Md5Hex of the partner's user name; empty for
    // a partner without a user name outside a named table (a placeholder).
    static std::string MediaFolder(std::string_view tableName, const WxContactNode* partner);
    // A group's system line not written by the owner names no member: it is kept without a
    // sender (whatever prefix or member field it carries).
    static bool NamesNoSender(const WxMessageNode& node, const WxContactNode* partner);
    // The account's contact of that name, or a new kind-4 one; null for an empty name.
    WxContactNode* FindOrAddChatContact(std::string_view userName);

    CScanManager& Engine() const { return m_engine; }
    int32_t AccountIndex() const { return m_accountIndex; }

private:
    std::string_view AbsentCallDuration() const { return m_rules == WxStoreRules::Newer ? "0" : ""; }
    // The member named by the two "fromusername" forms, or nothing.
    static std::string_view FromUserName(std::string_view text);

    CScanManager& m_engine;
    int32_t m_accountIndex;
    WxStoreRules m_rules;
    std::string m_ownerName;  // the account record's sWxId (older store) or sUserName (newer store)
};
