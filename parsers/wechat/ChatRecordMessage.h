// ChatRecordMessage: reads one message out of a chat record whose head passed (ChatRecordFile),
// and carves every message of a whole file image. Only the bytes are read here; who the partner
// is and how the message is filed is the chat reader's business. Pure functions over a span the
// caller holds; scan worker thread.
//
// Value fields used (tag byte = field number * 8 + wire type):
//   0x5A | 11 bytes  | content, counted only when directly followed by 0x38 or 0x60
//   0x38 | 7 varint  | message time, only when its value has exactly 5 bytes and is a record time
//   0x60 | 12 varint | after the content: the other fields come before the content
//   0x42 | 8 bytes   | sender's user name
//   0x78 | 15 varint | after the sender: the sender comes before the content
//   0x28 | 5 varint  | after the sender: the time comes before the sender, which comes before the content
//   0x10 | 2 varint  | local id     0x18 | 3 varint | message kind
//   0x52 | 10 bytes  | group member who wrote the message
//   0x08 | 1 varint  | between local id and kind in the last-resort pattern 10 .. 08 .. 18 ..
// The four layouts: content then time (5A .. 38), fields then content (.. 5A .. 60), sender
// first (42 .. 78 .. 5A), and time, sender, fields, content (38 .. 42 .. 28 .. 10 .. 18 .. 5A).
#pragma once

#include "ChatRecordFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// What one record gives: the message row's values, the conversation key and the user names.
struct ChatRecordMessage {
    std::string sKey;     // the record's key: the conversation's user name
    std::string sSender;  // user name in the sender field (the partner for a received message)
    std::string sMember;  // group member's user name, or empty
    int32_t MesLocalID = 0;
    int64_t CreateTime = 0;
    int32_t Type = 0;
    std::string Message;  // content text, never empty
};

// The message of the record with this head, or nullopt when a rule skips the record. A record
// without content, without sender or (after the search for it) with local id but no kind gives
// nothing; a record whose kind and local id are never found is a text (kind 1).
std::optional<ChatRecordMessage> ReadChatRecordMessage(std::span<const uint8_t> file, const ChatRecordHead& head,
                                                       int64_t now, const std::atomic<bool>* stop);

// Walks a file and hands every message found to onMessage, in file order; progress (bytes
// consumed) goes to onProgress before each candidate when given. Returns the number of
// candidates looked at.
size_t CarveChatRecordMessages(ChatRecordImage& image, int64_t now, const std::atomic<bool>* stop,
                               const std::function<void(ChatRecordMessage&)>& onMessage,
                               const std::function<void(size_t consumed)>& onProgress = {});
// The same over a whole file image in memory.
size_t CarveChatRecordMessages(std::span<const uint8_t> file, int64_t now, const std::atomic<bool>* stop,
                               const std::function<void(ChatRecordMessage&)>& onMessage,
                               const std::function<void(size_t consumed)>& onProgress = {});
