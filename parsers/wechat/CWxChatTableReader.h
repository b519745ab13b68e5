// CWxChatTableReader: the one reader of WeChat chat-table stores ("Chat_" + Md5Hex of the partner;
// main, migrated and official-account stores differ only in their WxChatTableOptions): chat tables
// live and dropped, their partners, live rows, and carved rows placed by table, page, session
// record or placeholder. Usage: OpenStore(location), ReadStore() per store (row keys stay across
// stores), then WxChatMerge for the session records. Borrows the engine and the session reader;
// owns its tables and row keys. Scan worker only.
#pragma once

#include "CWxSession.h"
#include "PhoneParserBase.h"
#include "RowKey.h"
#include "WxMessageBuilder.h"
#include "WxMessageRow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct WxChatTableOptions {
    // Live rows are taken as deleted ones (no media paths, kinds guessed).
    bool bLiveAsDeleted = false;
    // Live rows go into the first existing conversation of the partner (else a new one at the tail).
    bool bReuseConversation = false;
    // A live row of a known partner that a session record repeats is left to the session merge.
    bool bSkipSessionRows = false;
};

class CWxChatTableReader : public PhoneParserBase {
public:
    struct ChatTable {
        TableInfo info;
        WxContactNode* contact = nullptr;
        bool bDropped = false;  // found only in free space
    };

    CWxChatTableReader(CScanManager* engine, CWxSession* session, int32_t nAccountIndex, WxChatTableOptions options = {});

    // Opens the store at a backup location (read-only, no overflow pages); forgets the tables
    // of the store read before (the row keys stay). False when it does not open.
    bool OpenStore(const std::string& location);
    // Every step of one opened store: list, dropped tables, contacts, live rows, carving.
    void ReadStore();

    void ListChatTables();
    void FindDroppedChatTables();
    void AssignTableContacts();
    void ReadLiveMessages();
    void CarveMessages();

    // A table name as the reader accepts it: "Chat_" and 32 hexadecimal digits.
    static bool IsChatTableName(std::string_view name);

    const std::vector<ChatTable>& ChatTables() const { return m_tables; }
    CWxSession* Session() const { return m_session; }
    int32_t AccountIndex() const { return m_accountIndex; }

protected:
    bool BindColumns() override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;
    bool AcceptsKind(int32_t index, uint32_t kind) const override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;

private:
    enum class Column { Type, Des, CreateTime, Message, MesLocalID, MesSvrID, Status, Other };
    struct RowKeyHash {
        size_t operator()(const std::pair<int64_t, int64_t>& k) const {
            return std::hash<uint64_t>{}(static_cast<uint64_t>(k.first) * 1000003u ^ static_cast<uint64_t>(k.second));
        }
    };

    // The key of one version of a row: its (MesSvrID, CreateTime) with its Message.
    static std::string VersionKey(int64_t svrId, int64_t time, std::string_view message) {
        return RowKey().Add(svrId).Add(time).Add(message).Take();
    }

    void AddTable(std::string name, int64_t root, bool dropped);
    // The dropped chat tables whose schema records one page's bytes hold (rules D1 to D4).
    void FindDroppedChatTablesOn(std::string_view bytes);
    void IndexTables();
    // The table at that root or leaf page, or null.
    ChatTable* FindTableByPage(uint32_t page);
    ChatTable* FindTableByName(const std::string& name);
    void AddLiveMessage(WxMessageRow& row, const ChatTable& table, WxChatNode& chat);
    void AddCarvedMessage(WxMessageRow& row);
    // Files the carved rows of freed pages, each under the table that left a live copy on its page.
    void PlacePendingRows();
    WxContactNode* CarvedRowPartner(const WxMessageRow& row);
    // The first conversation of the partner (kept in a map while carving), or a new one at the head.
    WxChatNode& ConversationForCarved(WxContactNode* partner);
    // The schema the carver reads: the first chat table that still has one, else the chat
    // layout declared as a temporary table under the first dropped table's name.
    std::optional<std::string> CarvingTable();

    CWxSession* m_session;
    int32_t m_accountIndex;
    WxChatTableOptions m_options;
    WxMessageBuilder m_builder;
    std::vector<ChatTable> m_tables;
    std::unordered_map<std::string, size_t> m_tableByName;  // first table of a name
    std::unordered_map<uint64_t, size_t> m_tableByPage;     // root and leaf pages
    std::unordered_map<uint32_t, WxContactNode*> m_pageGroups;
    // (MesSvrID, CreateTime) of every row read or carved -> its table's index (-1: none known).
    std::unordered_map<std::pair<int64_t, int64_t>, int32_t, RowKeyHash> m_rowKeys;
    // (MesSvrID, CreateTime, Message) of every row read or carved from a store whose check set a
    // page aside: of two versions of one row, each its own (a row of a page set aside on no witness
    // is held against these alone).
    SeenKeys m_versionKeys;
    // Pages of no listed table (freed by the b-tree's rebalancing) -> the table whose live row
    // left a copy there; their carved rows wait in m_pending until the pass is over.
    std::unordered_map<uint32_t, int32_t> m_freedPageTable;
    std::vector<WxMessageRow> m_pending;
    std::unordered_map<const WxContactNode*, WxChatNode*> m_firstChat;      // while carving
    std::vector<Column> m_roles;
    int64_t m_now = 0;
};
