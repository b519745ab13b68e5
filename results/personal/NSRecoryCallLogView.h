// NSRecoryCallLogView: the call history view (kind 6): one table of calls (tick, name, number,
// time, direction, duration), deleted calls in red, searched by number and name, saved as one
// CSV file. The container's select-all ticks the calls on show. Main thread only; the export
// runs on the save thread.
#pragma once

#include "CallLogColumns.h"
#include "RecordListView.h"

class NSRecoryCallLogView : public RecordListView<CallLogColumns> {
    Q_OBJECT
public:
    using CallLogModel = RecordsModel;

    explicit NSRecoryCallLogView(QObject* parent = nullptr);

    CallLogModel* Calls() const { return Records(); }
};
