/*
 * Groups messages into conversations and drops repeats. Publish lists a conversation with its
 * first message but only collects the messages in a batch; Finish merges the batches into the
 * nodes, so it must follow the last Publish.
 */
#include "SmsThreadBuilder.h"

SmsThreadBuilder::SmsThreadBuilder(ScanNodeList<SmsThreadNode>& threads, NameLookup names)
    : m_threads(threads), m_names(std::move(names)) {}

bool SmsThreadBuilder::Publish(bool bDelete, bool bFromMe, int32_t nHandleId, const std::string& address,
                               const std::string& text, int64_t time) {
    // The offered index is the one push_back gives below; a known key keeps its old index.
    auto [found, made] = m_byKey.try_emplace(RowKey().Add(address).Add(nHandleId).Take(), m_list.size());
    if (made) {
        auto node = std::make_unique<SmsThreadNode>();
        node->bDelete = bDelete ? 1 : 0;
        node->nHandleId = nHandleId;
        node->sAddress = address;
        node->sName = m_names ? m_names(address) : std::string();
        Thread thread;
        thread.node = PushDeletedFirst(m_threads, std::move(node), bDelete);
        m_list.push_back(std::move(thread));
    }
    Thread& thread = m_list[found->second];
    // The deleted flag is left out, so of a live and a deleted copy the first published stays.
    const auto key = RowKey().Add(static_cast<int64_t>(found->second)).Add(bFromMe ? 1 : 0).Add(time).Add(text).Take();
    if (!m_seen.Insert(key)) return false;

    auto message = std::make_unique<SmsMessageNode>();
    message->bDelete = bDelete ? 1 : 0;
    message->nType = bFromMe ? 1 : 0;
    message->sText = text;
    message->lDataTime = time;
    thread.messages.Add(std::move(message), {bDelete, time});
    if (bDelete) {
        thread.node->bDelete = 1;
        // A conversation listed as live may get its first deleted message later and must then move
        // up.
        BringDeletedForward(m_threads, thread.node, [](const SmsThreadNode& t) { return t.bDelete != 0; });
    }
    return true;
}

void SmsThreadBuilder::Finish() {
    for (Thread& thread : m_list) {
        // This order key must match the one given to Add in Publish.
        thread.messages.MergeInto(thread.node->MessageList, [](const SmsMessageNode& m) {
            return OrderKey{m.bDelete != 0, m.lDataTime};
        });
    }
}
