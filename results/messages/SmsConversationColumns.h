// SmsConversationColumns: the conversation table of the messages view: tick, the conversation's
// address (its key) and the contact name. A conversation matches a search as a whole by its key
// or name, or through the messages whose text holds the key. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "NSSMSHeadData.h"

struct SmsConversationColumns {
    using Record = NSSMSHeadData;
    enum Column { SelectCell, Phone, Name, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& conversation, int column);
    static QVariant SortValue(const Record& conversation, int column);
    static bool Matches(const Record& conversation, const QByteArray& lowerKey);
    // The key or the name holds the search key: the conversation is shown with all its messages.
    static bool MatchesWhole(const Record& conversation, const QByteArray& lowerKey);
};

// The message pane of the messages view: one column holding the message text.
struct SmsMessageColumns {
    using Record = NSSMSData;
    enum Column { SelectCell, Content, ColumnCount };
    enum Role { AlignmentRole = 0x0100 + 32, TypeRole };  // RecordTableModel::FirstCustomRole and up

    static QString TitleKey(int) { return {}; }
    static QString Text(const Record& message, int column);
    static QVariant SortValue(const Record& message, int column);
    static bool Matches(const Record& message, const QByteArray& lowerKey);
    static QVariant CustomData(const Record& message, int column, int role);
};
