// CNewWxAddressBook: the contacts of one WeChat account of the newer store: the owner, the
// live rows of table Friend of WCDB_Contact.sqlite (fields in protocol-buffer blobs), groups
// with their members, and deleted contacts carved from the account's chat record files. Fills
// the account's contact list of the engine and records the owner as pSelfContact. Borrows the
// engine; owns its friend records until they are published. Scan worker only.
#pragma once

#include "WxAddressBookBase.h"

#include <cstdint>
#include <span>
#include <string>

struct ChatRecordContact;

class CNewWxAddressBook : public WxAddressBookBase {
public:
    CNewWxAddressBook(CScanManager* engine, int32_t nAccountIndex);

    // Everything; false when the engine is absent or stopped, the account is unknown, or the
    // contact database does not open (then nothing is added).
    bool Run();

    bool ReadFriendTable();
    void CopyFriend(const WxFriendRecord& record, const WxFriendIndex& index) override;
    // Reads one chat record file whole; false when the engine is stopped or the file does not open.
    bool CarveChatRecordFile(const std::string& path);

    // The blob readers of the Friend columns; each writes what it reads into the record and
    // leaves the fields it did not reach as they were.
    static bool ParseRemark(std::span<const uint8_t> blob, WxFriendRecord& record);
    static bool ParseHeadImage(std::span<const uint8_t> blob, WxFriendRecord& record);
    static bool ParseProfile(std::span<const uint8_t> blob, WxFriendRecord& record);
    static bool ParseSocial(std::span<const uint8_t> blob, WxFriendRecord& record);
    static bool ParseChatRoom(std::span<const uint8_t> blob, WxFriendRecord& record);
    static bool ParseMarkedMemberList(std::span<const uint8_t> blob, WxFriendRecord& record);
    // The member list without marker: [32 ..] [12 ..] then one field of ";"-separated names
    // (also the older store's layout).
    static bool ParsePlainMemberList(std::span<const uint8_t> blob, WxFriendRecord& record);

    const WxFriendList& Friends() const { return lstFriends; }

protected:
    bool BindColumns() override { return true; }
    bool OnRecordRecovered(CarvedRecord&, int64_t) override { return true; }
    bool AcceptColumn(int32_t, uint32_t, CarvedValue&, uint32_t) override { return true; }

private:
    // Files what a chat record tells of its key's contact: completes a deleted contact, or adds
    // a deleted one (a group with its members).
    void FileCarvedContact(ChatRecordContact& found);
};
