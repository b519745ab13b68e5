// ReminderPublisher: hands reminders to the engine's ReminderList for both reminder readers
// (the calendar database's and the reminder stores'): a reminder equal to a listed one in
// priority, completion, time, title, notes and place (and, when asked, list name) is dropped;
// otherwise a deleted one goes to the head, a live one to the tail. Borrows the list; one
// reader at a time, scan worker only.
#pragma once

#include "RowKey.h"
#include "ScanNodes.h"

#include <memory>

class ReminderPublisher {
public:
    ReminderPublisher(ScanNodeList<ReminderNode>& list, bool withListName);
    // False when the reminder was dropped as a duplicate.
    bool Publish(std::unique_ptr<ReminderNode> node);

private:
    std::string KeyOf(const ReminderNode& node) const;

    ScanNodeList<ReminderNode>& m_list;
    bool m_withListName;
    SeenKeys m_listed;
};
