// CNewWxChat: the chat messages of one WeChat account of the newer store: the chat tables of
// MM.sqlite, of each message database and of the official-account store (live rows), the
// messages carved from the account's chat record files and the session files' last messages,
// the last two filed into their conversations in time order unless already there. Fills the
// account's conversation list of the engine; the contacts it adds (placeholders of unknown
// partners and members) join the account's contact list. Borrows the engine and the session
// reader; owns its table list. Scan worker only.
#pragma once

#include "CWxSession.h"
#include "ChatRecordMessage.h"
#include "PhoneParserBase.h"
#include "WxMessageBuilder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CNewWxChat : public PhoneParserBase {
public:
    CNewWxChat(CScanManager* engine, CWxSession* session, int32_t nAccountIndex);

    // Everything; false when the engine is absent or stopped or the account is unknown.
    bool Run();

    void ReadMainStore();
    bool ReadMessageDb();
    bool ReadBrandStore();
    bool ReadChatTables(bool bBrand);
    // Reads one chat record file whole and files every message carved from it (deleted); false
    // when the engine is stopped, the file does not open or the account is unknown.
    bool CarveChatRecordFile(const std::string& path);
    // The message node of a carved record with its partner and the group member named by the
    // record (empty: none); null when it is dropped (no sender, a kind outside the list). A
    // group's system line has no sender.
    std::unique_ptr<WxMessageNode> BuildRecordMessage(const ChatRecordMessage& row, bool bFromMe,
                                                      WxContactNode* partner, const std::string& member);
    // Files a message of the chat record files or the session files: dropped when a conversation
    // of the partner holds it already, else inserted by time into the partner's last
    // conversation, or into a new one at the head of the list. Not filed (and freed) when the
    // engine stops.
    void InsertMessage(WxContactNode* partner, std::unique_ptr<WxMessageNode> message);

protected:
    // The SQLite carver is not used: deleted messages come from the chat record files.
    bool BindColumns() override { return false; }
    bool OnRecordRecovered(CarvedRecord&, int64_t) override { return true; }
    bool AcceptColumn(int32_t, uint32_t, CarvedValue&, uint32_t) override { return true; }

private:
    struct ChatTableEntry {
        std::string name;  // "Chat_" + Md5Hex of the partner's user name
        WxContactNode* contact = nullptr;
    };
    // Opens a database of the account at a backup location.
    bool OpenStore(const std::string& location);
    // The names of the open database's tables that begin with "Chat_".
    std::vector<std::string> ChatTableNames();
    void MergeSessionMessages();
    ScanNodeList<WxChatNode>& Chats();
    WxChatNode* AppendChat(WxContactNode* contact);

    CWxSession* pSession;
    int32_t nAccountIndex;
    std::vector<ChatTableEntry> lstChatTables;
    WxMessageBuilder m_builder;
    // A conversation's messages by time, in list order among equal times (conversations are in
    // time order), made on the first message filed into it and kept up to date afterwards.
    using TimeIndex = std::multimap<int64_t, WxMessageNode*>;
    TimeIndex& TimeIndexOf(WxChatNode& chat);

    // Each partner's conversations in list order.
    std::unordered_map<const WxContactNode*, std::vector<WxChatNode*>> m_chatsOf;
    std::unordered_map<const WxChatNode*, TimeIndex> m_timeIndexes;
};
