/*
 * Turns a bookmark into table texts, a search test, a tick key and CSV fields. Text goes through
 * PlainText for display, while TickKey and Row go through CsvFile, so shown and saved text may
 * differ.
 */
#include "BookmarkColumns.h"

#include "CsvFile.h"
#include "PlainText.h"
#include "SearchText.h"

QString BookmarkColumns::TitleKey(int column) {
    switch (column) {
    case Bookmarks: return QStringLiteral("BookmarksCell");
    case Address: return QStringLiteral("BookmarksURLCell");
    // The tick column and unknown columns end here and get an empty title.
    default: return {};
    }
}

QString BookmarkColumns::Text(const Record& bookmark, int column) {
    switch (column) {
    case Bookmarks: return PlainText::ShownUtf8(bookmark.BookMarks);
    case Address: return PlainText::ShownUtf8(bookmark.Address);
    default: return {};
    }
}

bool BookmarkColumns::Matches(const Record& bookmark, const QByteArray& lowerKey) {
    return SearchText::AnyContains({&bookmark.BookMarks, &bookmark.Address}, lowerKey);
}

QString BookmarkColumns::TickKey(const Record& bookmark) { return CsvFile::Text(bookmark.BookMarks); }

QStringList BookmarkColumns::Row(const Record& bookmark) {
    return {CsvFile::Text(bookmark.BookMarks), CsvFile::Text(bookmark.Address),
            CsvFile::DeletedText(bookmark.bDelete)};
}
