// NSRecoryCallLogView: the call history view (kind 6): one table of calls (tick, name, number,
// time, direction, duration), deleted calls in red, searched by number and name, saved as one
// CSV file. The container's select-all ticks the calls on show. Main thread only; the export
// runs on the save thread.
#pragma once

#include "CallLogColumns.h"
#include "NSRecoryTableView.h"
#include "RecordTableModelOf.h"

class NSRecoryCallLogView : public NSRecoryTableView {
    Q_OBJECT
public:
    using CallLogModel = RecordTableModelOf<CallLogColumns>;

    explicit NSRecoryCallLogView(QObject* parent = nullptr);

    void AddRecoryFile(const RecoryResults& results) override;
    CallLogModel* Calls() const { return m_calls; }

protected:
    void ClearRecords() override { m_calls->SetRecords({}); }
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const override;
    void SetColumnWidths() override;

private:
    QPointer<CallLogModel> m_calls;
};
