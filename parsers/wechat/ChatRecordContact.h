// ChatRecordContact: reads what a chat record tells of its conversation's contact (nickname,
// WeChat ID, head image, signature, group members) out of a record whose head passed
// (ChatRecordFile, contact range). Filing the contact is the contact reader's business. Pure
// functions over a span the caller holds; scan worker thread.
//
// Two value layouts, by the value's first byte:
//   0x0A: field 1 (its payload holds the contact's fields) directly followed by 0x12. Inside:
//         0x0A user name (passed over), 0x22 nickname, 0x12 WeChat ID, 0x72 head image URL,
//         0x4A signature (only when followed by 0x58); 0xE2 0x01 and 0x7A fields passed over.
//   0x50 / 0x18: a message (0x5A content then 0x38 time), later the bytes E0 01 00 0A; the first
//         0x22 field before them is the nickname; after them 0x1A member list (groups), 0x12
//         WeChat ID, 0x0A fields passed over.
#pragma once

#include "ChatRecordFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

struct ChatRecordContact {
    std::string sUserName;  // the record's key
    int32_t eType = 3;      // kind of a contact made from the key: 0 wxid_, 2 group, 1 official, 3 other
    std::string sNickName;
    std::string sWxId;
    std::string sHeadImageUrl;
    std::string sSignature;  // never set for an official account
    std::string sMembers;    // group members' user names separated by ";"
};

// The contact kind of a record key.
int32_t ChatRecordKeyKind(std::string_view key);

// The contact of the record with this head, or nullopt when the value's layout does not pass.
std::optional<ChatRecordContact> ReadChatRecordContact(std::span<const uint8_t> file, const ChatRecordHead& head,
                                                       const std::atomic<bool>* stop);

// Walks a file with the contact range and hands every contact found to onContact, in file
// order; progress (bytes consumed) goes to onProgress before each candidate when given.
void CarveChatRecordContacts(ChatRecordImage& image, int64_t now, const std::atomic<bool>* stop,
                             const std::function<void(ChatRecordContact&)>& onContact,
                             const std::function<void(size_t consumed)>& onProgress = {});
// The same over a whole file image in memory.
void CarveChatRecordContacts(std::span<const uint8_t> file, int64_t now, const std::atomic<bool>* stop,
                             const std::function<void(ChatRecordContact&)>& onContact,
                             const std::function<void(size_t consumed)>& onProgress = {});
