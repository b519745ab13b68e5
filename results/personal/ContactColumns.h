// ContactColumns: the contacts table (tick and name) and the contact's CSV line; searched by
// name and phone. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NSContactData.h"

struct ContactColumns {
    using Record = NSContactData;
    enum Column { SelectCell, Name, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& contact, int column);
    static QVariant SortValue(const Record& contact, int column);
    static bool Matches(const Record& contact, const QByteArray& lowerKey);
    // The CSV fields of one contact whose picture was saved as `pictureName` (empty: none).
    static QStringList Row(const Record& contact, const QString& pictureName);
};
