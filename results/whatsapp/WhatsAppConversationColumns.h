// WhatsAppConversationColumns: the conversation table of the WhatsApp view: tick, conversation
// name, date of the conversation and its number of messages. A conversation matches the name
// search by its name. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "NSWhatsAppChatGroup.h"

struct WhatsAppConversationColumns {
    using Record = NSWhatsAppChatGroup;
    enum Column { SelectCell, Friends, Time, Num, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& conversation, int column);
    static QVariant SortValue(const Record& conversation, int column);
    static bool Matches(const Record& conversation, const QByteArray& lowerKey);
};
