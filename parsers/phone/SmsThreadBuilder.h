// SmsThreadBuilder: groups the published messages into the engine's conversation list, one
// conversation per address and handle id, named from the contacts. Conversations with deleted
// messages come first; in each conversation the deleted messages come first, then the live
// ones, each group newest first (the later-published first among equal times); a message with
// the sender flag, time and text of one already in its conversation is dropped. Messages are
// collected per conversation and linked in by Finish. The conversation list is borrowed; scan
// worker only.
#pragma once

#include "ResultOrder.h"
#include "RowKey.h"
#include "ScanNodes.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SmsThreadBuilder {
public:
    // The contact name of an address; empty when no contact has it.
    using NameLookup = std::function<std::string(std::string_view address)>;

    SmsThreadBuilder(ScanNodeList<SmsThreadNode>& threads, NameLookup names);
    SmsThreadBuilder(const SmsThreadBuilder&) = delete;
    SmsThreadBuilder& operator=(const SmsThreadBuilder&) = delete;

    // One message into its conversation; false when the conversation already holds it.
    bool Publish(bool bDelete, bool bFromMe, int32_t nHandleId, const std::string& address, const std::string& text,
                 int64_t time);
    // Links every published message into its conversation's MessageList.
    void Finish();

private:
    struct Thread {
        SmsThreadNode* node = nullptr;
        NewestFirstBatch<SmsMessageNode> messages;
    };

    ScanNodeList<SmsThreadNode>& m_threads;
    NameLookup m_names;
    std::unordered_map<std::string, size_t> m_byKey;  // address + handle id -> m_list index
    std::vector<Thread> m_list;
    SeenKeys m_seen;  // conversation + sender flag + time + text
};
