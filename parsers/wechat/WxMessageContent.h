// WxMessageContent: the vocabulary every WeChat chat reader shares: the message kind codes, the
// guess of a kind from a message's XML, the value extractors and the content builders that turn
// a message text into the one content text of a message node ("^"-joined fields, relative media
// paths). The message text is outside input: every search is a bounded substring search of the
// given text, nothing is parsed recursively. Pure functions; any thread.
#pragma once

#include "ScanNodes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wxkind {
constexpr int32_t kText = 1;
constexpr int32_t kPicture = 3;
constexpr int32_t kVoice = 34;
constexpr int32_t kCard = 42;
constexpr int32_t kVideo = 43;
constexpr int32_t kSticker = 47;
constexpr int32_t kLocation = 48;
constexpr int32_t kLink = 49;
constexpr int32_t kCall = 50;
constexpr int32_t kShortVideo = 62;
constexpr int32_t kNotice = 64;
constexpr int32_t kSystem = 10000;
constexpr int32_t kSystemOther = 10002;
constexpr int32_t kRedPacket = 100001;  // a link message titled "微信红包"
constexpr int32_t kFile = 100002;       // a link message whose XML holds "<type>6</type>"

// System messages and notices (joins, renames, recalls, added contacts): they name no sender.
constexpr bool IsSystem(int32_t kind) { return kind == kNotice || kind == kSystem || kind == kSystemOther; }
}  // namespace wxkind

// Contact kinds of WxContactNode::eType.
namespace wxcontact {
constexpr int32_t kPerson = 0;
constexpr int32_t kOfficial = 1;
constexpr int32_t kGroup = 2;
constexpr int32_t kMember = 3;
constexpr int32_t kUnknown = 4;
}  // namespace wxcontact

// The kind of a user name: 1 when longer than 3 bytes and starting with "gh_", 2 when it holds
// "@chatroom", else 0.
int32_t WxContactKindOfName(std::string_view userName);

// The first test that holds decides (title pair 49, duration pair 50, location 48, card 42,
// "<voicemsg" 34, "<videomsg" 43, "<emoji" 47, "<msg>" with "<img" 3, else 1).
int32_t GuessWxMessageType(std::string_view text);

// Value extractors: a value of at least one byte, else nothing.
std::optional<std::string> ExtractXmlTitle(std::string_view text);
std::optional<std::string> ExtractEmojiMd5(std::string_view text);
std::optional<std::string> ExtractImageAesKey(std::string_view text);
std::optional<std::string> ExtractVideoAesKey(std::string_view text);
std::optional<std::string> ExtractVoiceBufId(std::string_view text);
std::optional<std::string> ExtractVoipRecvTime(std::string_view text);
std::optional<std::string> ExtractLocationX(std::string_view text);
std::optional<std::string> ExtractCardUserName(std::string_view text);
// The first value the extractors above give, in that order (a message's key).
std::optional<std::string> ExtractWxMessageKey(std::string_view text);

// Content builders: each writes node.sContent (and BuildLinkContent may change node.eType).
// The link builder hands the title back (a red packet's title is not handed back).
std::optional<std::string> BuildLinkContent(std::string_view text, WxMessageNode& node);
void BuildLocationContent(std::string_view text, WxMessageNode& node);
// A call's duration that is absent, empty or too long reads `absentDuration` (the newer store
// writes "0", the older one nothing).
void BuildCallContent(std::string_view text, WxMessageNode& node, std::string_view absentDuration = {});
// False when the card names no id (the message is dropped).
bool BuildCardContent(std::string_view text, WxMessageNode& node);

// Content of a session or index message by kind from the whole text: text, card, location,
// link, call; nothing for the media kinds. False when the message is to be dropped.
bool BuildPlainContent(std::string_view text, WxMessageNode& node, std::string_view absentDuration = {});

// The 32 hexadecimal digits of a chat table's name ("Chat_" and Md5Hex of the partner's user
// name); they also name the folders of the conversation's media. Empty for any other name.
std::string_view ChatTableHash(std::string_view tableName);

// Relative media paths: "Img/<md5>/<id>", "Audio/...", "Video/...", and the file path
// "OpenData/<md5>/<id><ext>" (the extension from the title's last ".", through the file-name
// sanitiser; empty when the title has no usable extension).
std::string WxMediaPath(int32_t kind, std::string_view partnerMd5, int32_t localId);
std::string WxFilePath(std::string_view partnerMd5, int32_t localId, std::string_view title);
