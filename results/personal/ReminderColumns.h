// ReminderColumns: the reminders table (tick, title, list, location, state, date) and a
// reminder's CSV line (title, list, location, state, date, notes, deleted); searched by title
// and notes, never by list or location. A reminder is an NSMemoData. Pure; any thread (texts
// are localised at the moment of use).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NSMemoData.h"

struct ReminderColumns {
    using Record = NSMemoData;
    enum Column { SelectCell, Title, List, Location, State, Date, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& reminder, int column);
    static QVariant SortValue(const Record& reminder, int column);
    static bool Matches(const Record& reminder, const QByteArray& lowerKey);

    // The localised "CompleteCell" or "NotCompleteCell".
    static QString StateText(bool complete);

    static QString FileKey() { return QStringLiteral("Reminders"); }
    static QString HeaderKey() { return QStringLiteral("RemindersDataStruct"); }
    static QStringList Row(const Record& reminder);
};
