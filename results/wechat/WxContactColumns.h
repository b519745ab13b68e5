// WxContactColumns: the WeChat contact table (tick, the shown name with avatar: nickname, else
// remark, alias or user name) and a contact's CSV line of nine fields; searched by id,
// signature, phone and nickname. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NSWxChatAddressBookModel.h"
#include "RecordTableModel.h"

struct WxContactColumns {
    using Record = NSWxChatAddressBookModel;
    enum Column { SelectCell, NickName, ColumnCount };
    // The contact's avatar address (a QString), for the cell that draws it.
    static constexpr int AvatarUrlRole = RecordTableModel::FirstCustomRole;

    static QString TitleKey(int column);
    static QString Text(const Record& contact, int column);
    static QVariant SortValue(const Record& contact, int column);
    static QVariant CustomData(const Record& contact, int column, int role);
    static bool Matches(const Record& contact, const QByteArray& lowerKey);
    // Nickname, remark name, default id, id, address, phone, signature, deleted, avatar address.
    static QStringList Row(const Record& contact);
};
