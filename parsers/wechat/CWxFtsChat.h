// CWxFtsChat: the text messages of a WeChat account's full-text index ("fts/fts_message.db",
// tables fts_message_table_0_content .. _9_content in either of two column layouts): every
// indexed or carved index row that the account's conversations do not already hold is added as
// a deleted message (text, or a red packet), into its partner's conversation or a new one at the
// head of the list. Rows listed in "fts_msg_delete_table" are added even beside a live message
// of the same time. Borrows the engine and the session reader; owns its user reader while it
// runs. Scan worker only.
#pragma once

#include "CWxSession.h"
#include "PhoneParserBase.h"
#include "WxChatMessageIndex.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <utility>

class CWxFtsUser;

class CWxFtsChat : public PhoneParserBase {
public:
    CWxFtsChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex);
    ~CWxFtsChat() override;

    // False when the engine is missing or stopped, the account is unknown or the index does not open.
    bool Run();

protected:
    bool BindColumns() override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;

private:
    struct Entry {
        int32_t eType = 1;
        int32_t nUserId = 0;
        int32_t nMesLocalID = 0;
        int64_t lTime = 0;
        std::string sText;
        WxContactNode* pContact = nullptr;
        const WxSessionRecord* pSession = nullptr;
    };
    enum class Column { UserId, LocalId, Time, Message, Other };

    void ReadDeletedList();
    void ReadIndexTables();
    void AddIndexMessage(const Entry& entry, WxChatNode& chat);
    void AddCarvedIndexMessage(const Entry& entry);
    std::unique_ptr<WxMessageNode> BuildIndexMessage(const Entry& entry) const;
    // The conversation's messages by time (an index of the conversation made on first use, and
    // every message this reader places goes through it: rows are many, conversations long).
    WxChatMessageIndex& MessagesOf(WxChatNode& chat);
    void Insert(WxChatNode& chat, std::unique_ptr<WxMessageNode> m);
    // The account's conversations of a partner in list order (made on first use, kept up to date).
    const std::vector<WxChatNode*>& ChatsOf(const WxContactNode* partner);
    WxChatNode* FirstChatOf(const WxContactNode* partner);
    WxChatNode& NewChatAtHead(WxContactNode* partner);
    bool Remember(const Entry& e);

    CWxSession* m_session;
    std::unique_ptr<CWxFtsUser> m_users;
    int32_t m_accountIndex;
    std::string m_ownerName;
    std::set<std::pair<int32_t, int32_t>> m_deleted;  // (user id, local id)
    std::unordered_set<std::string> m_seen;           // (time, user id, local id) of rows looked at
    std::unordered_map<const WxChatNode*, std::unique_ptr<WxChatMessageIndex>> m_indexes;
    std::unordered_map<const WxContactNode*, std::vector<WxChatNode*>> m_chatsOf;
    bool m_chatsIndexed = false;
    std::vector<Column> m_roles;
    int64_t m_now = 0;
};
