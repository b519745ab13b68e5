// WxConversationColumns: the conversation table of the WeChat chat view: tick, conversation
// name, its date and its number of messages. A conversation matches the name search by its
// name. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "NSWxChatGroup.h"

struct WxConversationColumns {
    using Record = NSWxChatGroup;
    enum Column { SelectCell, Friends, Date, AllNum, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& conversation, int column);
    static QVariant SortValue(const Record& conversation, int column);
    static bool Matches(const Record& conversation, const QByteArray& lowerKey);
};
