// BookmarkColumns: the bookmarks table (tick, title, address) and a bookmark's CSV line (title,
// address, deleted); searched by title and address. Bookmarks tick by their title: bookmarks of
// one title tick and untick together. Pure; any thread (texts are localised at the moment of use).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NSBookmarksData.h"

struct BookmarkColumns {
    using Record = NSBookmarksData;
    enum Column { SelectCell, Bookmarks, Address, ColumnCount };

    static QString TitleKey(int column);
    static QString Text(const Record& bookmark, int column);
    static QVariant SortValue(const Record& bookmark, int column) { return Text(bookmark, column); }
    static bool Matches(const Record& bookmark, const QByteArray& lowerKey);
    static QString TickKey(const Record& bookmark);

    static QString FileKey() { return QStringLiteral("Bookmarks"); }
    static QString HeaderKey() { return QStringLiteral("BookmarksDataStruct"); }
    static QStringList Row(const Record& bookmark);
};
