/*
 * Sets up the bookmarks table with default rules and preferred column widths.
 */
#include "NSRecoryBookmarksView.h"

#include "RecoryDataType.h"

NSRecoryBookmarksView::NSRecoryBookmarksView(QObject* parent)
    : RecordListView(RecoryDataType::Bookmarks, {}, parent) {
    SetPreferredWidths({{260, 80}, {0, 100}});
}
