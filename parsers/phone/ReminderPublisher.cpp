/*
 * Adds reminders to a borrowed list unless their key was met before. The constructor enters the
 * keys of what is already listed, so duplicates across successive publishers are dropped too.
 */
#include "ReminderPublisher.h"

#include "ResultOrder.h"

ReminderPublisher::ReminderPublisher(ScanNodeList<ReminderNode>& list, bool withListName)
    : m_list(list), m_withListName(withListName) {
    for (const ReminderNode& r : m_list) m_listed.Insert(KeyOf(r));
}

// The deleted flag is not in the key: a deleted copy of a listed live reminder is dropped.
std::string ReminderPublisher::KeyOf(const ReminderNode& node) const {
    RowKey key;
    key.Add(node.nPriority).Add(node.bComplete).Add(node.lDataTime).Add(node.sTitle).Add(node.sContent);
    key.Add(node.sLocation);
    if (m_withListName) key.Add(node.sType);
    return key.Take();
}

bool ReminderPublisher::Publish(std::unique_ptr<ReminderNode> node) {
    if (!node || !m_listed.Insert(KeyOf(*node))) return false;
    const bool deleted = node->bDelete != 0;
    PushDeletedFirst(m_list, std::move(node), deleted);
    return true;
}
