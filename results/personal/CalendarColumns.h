// CalendarColumns: the calendar table (tick, title, location, start, end; times to the minute)
// and an event's CSV line (title, location, start, end to the second, notes, deleted); searched
// by title and notes. Pure; any thread (texts are localised at the moment of use).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NSCalendarData.h"

struct CalendarColumns {
    using Record = NSCalendarData;
    enum Column { SelectCell, Title, Addres, BeginTime, EndTime, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& event, int column);
    static QVariant SortValue(const Record& event, int column);
    static bool Matches(const Record& event, const QByteArray& lowerKey);

    static QString FileKey() { return QStringLiteral("Calendar"); }
    static QString HeaderKey() { return QStringLiteral("CalendarDataStruct"); }
    static QStringList Row(const Record& event);
};
