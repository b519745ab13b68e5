// NoteColumns: the notes table (tick, title, time to the minute) and a note's CSV line (title,
// time to the second, text, deleted); searched by title and text. Notes tick by their title:
// notes of one title tick and untick together. A note is an NSRemindersData. Pure; any thread
// (texts are localised at the moment of use).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NSRemindersData.h"

struct NoteColumns {
    using Record = NSRemindersData;
    enum Column { SelectCell, Title, Time, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& note, int column);
    static QVariant SortValue(const Record& note, int column);
    static bool Matches(const Record& note, const QByteArray& lowerKey);
    static QString TickKey(const Record& note);

    static QString FileKey() { return QStringLiteral("Memo"); }
    static QString HeaderKey() { return QStringLiteral("MemoDataStruct"); }
    static QStringList Row(const Record& note);
};
