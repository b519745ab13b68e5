// ScanNodes: the result node types that the media pass and the parsers leave in the scan
// engine's lists and that the result delivery turns into records. Plain records: each owns
// its texts and nested lists (freed with the node); pContact, pSender and pMember only refer
// to WxContactNodes owned by a contact list. Texts are UTF-8; an unknown value is the empty
// text. Filled on the scan worker, then read by the delivery on the same thread.
#pragma once

#include <cstdint>
#include <string>

#include "ScanNodeList.h"

// A file found in the manifest by its suffix.
struct MediaFileNode : ScanNodeLinks<MediaFileNode> {
    int32_t eFileType = 0;  // suffix class: 0 photo, 1 video, 2 audio, 3 other
    std::string sDay;       // "yyyy-MM-dd", local day of the entry's third manifest time
    std::string sLocation;  // location inside the backup folder
    std::string sFileName;  // generated name "%.6d.%s"
};

struct SmsMessageNode : ScanNodeLinks<SmsMessageNode> {
    uint8_t bDelete = 0;
    uint8_t nType = 0;  // 1 sent by the owner, 0 received
    std::string sText;  // may hold bytes that are not valid UTF-8
    int64_t lDataTime = 0;
};

// One message conversation.
struct SmsThreadNode : ScanNodeLinks<SmsThreadNode> {
    uint8_t bDelete = 0;  // 1 when it holds at least one deleted message
    std::string sAddress;
    std::string sName;
    ScanNodeList<SmsMessageNode> MessageList;
    int32_t nHandleId = 0;
};

struct CallRecordNode : ScanNodeLinks<CallRecordNode> {
    uint8_t bDelete = 0;
    uint8_t nType = 0;  // 1 outgoing, 0 incoming
    std::string sPhone;
    std::string sName;
    int64_t lDataTime = 0;
    int64_t lDuration = 0;
};

struct ContactNode : ScanNodeLinks<ContactNode> {
    uint8_t bDelete = 0;
    std::string sPhone;
    std::string sName;
    std::string sEmail;
    std::string sImagePath;  // empty when the contact has no picture
};

struct BookmarkNode : ScanNodeLinks<BookmarkNode> {
    uint8_t bDelete = 0;
    std::string sTitle;
    std::string sUrl;
};

struct ReminderNode : ScanNodeLinks<ReminderNode> {
    uint8_t bDelete = 0;
    std::string sTitle;
    std::string sContent;
    std::string sType;  // title of the list holding the reminder
    std::string sLocation;
    int32_t nPriority = 0;
    uint8_t bComplete = 0;
    int64_t lDataTime = 0;
    int64_t lDueTime = 0;
};

struct NoteNode : ScanNodeLinks<NoteNode> {
    uint8_t bDelete = 0;
    std::string sText;
    int64_t lDataTime = 0;
};

struct CalendarEventNode : ScanNodeLinks<CalendarEventNode> {
    uint8_t bDelete = 0;
    std::string sTitle;
    std::string sContent;
    std::string sAddress;
    int64_t lStartTime = 0;
    int64_t lEndTime = 0;
};

struct WxContactNode;

// One member entry of a group; owns nothing.
struct WxGroupMemberNode : ScanNodeLinks<WxGroupMemberNode> {
    WxContactNode* pMember = nullptr;
};

// WxContactNode::eType of a group chat, and of a placeholder for an unknown chat partner.
constexpr int32_t kWxContactGroup = 2;
constexpr int32_t kWxContactPlaceholder = 4;

// One WeChat contact, group or official account of one account.
struct WxContactNode : ScanNodeLinks<WxContactNode> {
    uint8_t bDelete = 0;
    std::string sUserName;  // internal user name; empty for placeholders
    std::string sWxId;
    std::string sNickName;
    std::string sRemarkName;
    std::string sAddress;
    std::string sSignature;
    std::string sHeadImageUrl;
    std::string sPhone;
    int32_t nAccountIndex = 0;
    // 0 friend, 1 official account, 2 group, 3 known only from a chat or member list,
    // 4 placeholder for an unknown chat partner
    int32_t eType = 0;
    ScanNodeList<WxGroupMemberNode> MemberList;
};

struct WxMessageNode : ScanNodeLinks<WxMessageNode> {
    uint8_t bDelete = 0;
    uint8_t bFromMe = 0;
    int32_t nAccountIndex = 0;
    WxContactNode* pSender = nullptr;  // null when a group message names no sender
    int32_t eType = 0;
    int64_t lTime = 0;
    std::string sContent;
};

// One WeChat conversation of one account.
struct WxChatNode : ScanNodeLinks<WxChatNode> {
    WxContactNode* pContact = nullptr;
    ScanNodeList<WxMessageNode> MessageList;  // in time order
};

struct WaMessageNode : ScanNodeLinks<WaMessageNode> {
    uint8_t bDelete = 0;
    uint8_t bFilter = 0;
    uint8_t bFromMe = 0;
    uint8_t bIsVoice = 0;  // call records: 1 voice, 0 video
    int32_t eType = 0;
    int64_t lDateTime = 0;
    std::string sNumber;
    std::string sNickname;
    std::string sMsg;
    std::string sFile;
    std::string sFileName;
    std::string sLocation;
    std::string sBCardNickname;
    std::string sExpression;
};

// One WhatsApp conversation.
struct WaChatNode : ScanNodeLinks<WaChatNode> {
    uint8_t bDelete = 0;
    uint8_t bFilter = 0;
    int32_t eType = 0;
    int32_t nChatID = 0;
    std::string sNumber;
    std::string sNickname;
    ScanNodeList<WaMessageNode> MessageList;
};

// The delivery's unlink routines: take the node out of its list, free it (or hand it to
// *keep), and return the node that followed it.
inline WxChatNode* UnlinkWxChat(ScanNodeList<WxChatNode>& list, WxChatNode* node,
                                std::unique_ptr<WxChatNode>* keep = nullptr) {
    return list.Unlink(node, keep);
}
inline WaChatNode* UnlinkWaChat(ScanNodeList<WaChatNode>& list, WaChatNode* node,
                                std::unique_ptr<WaChatNode>* keep = nullptr) {
    return list.Unlink(node, keep);
}
inline WaMessageNode* UnlinkWaMessage(ScanNodeList<WaMessageNode>& list, WaMessageNode* node,
                                      std::unique_ptr<WaMessageNode>* keep = nullptr) {
    return list.Unlink(node, keep);
}
