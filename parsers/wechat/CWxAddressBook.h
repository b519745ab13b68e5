// CWxAddressBook: the contacts of one WeChat account of the older store: the owner, tables
// Friend and Friend_Ext of MM.sqlite, table Friend of WCDB_Contact.sqlite read live and carved
// for deleted rows, groups with their members. Fills the account's contact list of the engine
// (members known only from a group's list go to the engine's member list, which frees them with
// the scan) and records the owner as pSelfContact. Borrows the engine; owns its friend records
// until they are published. Scan worker only.
#pragma once

#include "ColumnRoles.h"
#include "WxAddressBookBase.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CWxAddressBook : public WxAddressBookBase {
public:
    CWxAddressBook(CScanManager* engine, int32_t nAccountIndex);

    // Everything; false when the engine is absent or stopped, the account is unknown, or the
    // contact database does not open (then nothing is added).
    bool Run();

    void ReadMmFriends();
    void ReadMmFriendExt();
    void ReadContactFriends();
    void CarveFriends();
    void CopyFriend(const WxFriendRecord& record, const WxFriendIndex& index) override;

    // The older store's blob readers (profile and social ones are the newer store's).
    static void ParseRemark(std::span<const uint8_t> blob, WxFriendRecord& record);
    static void ParseHeadImage(std::span<const uint8_t> blob, WxFriendRecord& record);
    // ConStrRes2 of Friend_Ext: alias, signature, region, head image URL and phones from XML.
    static void ParseExtInfo(std::string_view xml, WxFriendRecord& record);

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    enum class Column { Other, UserName, Type, Flag, NonZeroBlob, Remark, ChatRoom, HeadImage, Profile, Social };
    // Reads the contact database's blob columns of one row or carved record into the record.
    void ReadBlobs(WxFriendRecord& record, const std::string* remark, const std::string* head,
                   const std::string* profile, const std::string* social, const std::string* chatRoom);
    WxFriendRecord* Append(std::unique_ptr<WxFriendRecord> record, bool atHead);
    // A second connection on the account's MM.sqlite (with its log; checked as the parser's own
    // database is), or an empty one.
    CheckedDatabase OpenMainStore();

    std::unordered_set<std::string> m_names;  // every user name in lstFriends
    std::vector<Column> m_roles;  // per column of the table being carved
    int32_t m_typeIndex = -1, m_userNameIndex = -1, m_remarkIndex = -1, m_headIndex = -1, m_profileIndex = -1,
            m_socialIndex = -1, m_chatRoomIndex = -1;
};
