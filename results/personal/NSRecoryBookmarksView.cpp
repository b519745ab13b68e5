#include "NSRecoryBookmarksView.h"

#include <QHeaderView>

#include "RecoryDataType.h"

NSRecoryBookmarksView::NSRecoryBookmarksView(QObject* parent)
    : RecordListView(RecoryDataType::Bookmarks, {}, parent) {}

void NSRecoryBookmarksView::SetColumnWidths() {
    NSRecoryTableView::SetColumnWidths();
    Table()->horizontalHeader()->resizeSection(BookmarkColumns::Bookmarks, 260);
}
