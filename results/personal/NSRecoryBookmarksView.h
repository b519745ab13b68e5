// NSRecoryBookmarksView: the Safari bookmarks view (kind 8): one table (tick, title, address),
// no detail pane. Bookmarks tick by their title: ticking one ticks every shown bookmark of that
// title. Searched by title and address; saved as one CSV file. Main thread only; the export runs
// on the save thread.
#pragma once

#include "BookmarkColumns.h"
#include "RecordListView.h"

class NSRecoryBookmarksView : public RecordListView<BookmarkColumns> {
    Q_OBJECT
public:
    explicit NSRecoryBookmarksView(QObject* parent = nullptr);
};
