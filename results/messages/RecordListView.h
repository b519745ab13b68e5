// RecordListView<Columns>: a table result view whose records are one delivered list of
// Columns::Record, shown through RecordTableModelOf<Columns> and saved as one CSV file named by
// Columns::FileKey() with the header Columns::HeaderKey() and a line Columns::Row(record) per
// record. The plain personal-data views (call history, calendar, reminders, notes, bookmarks)
// are configurations of it: their columns, their rules and their layout. Main thread only; the
// export it makes runs on the save thread.
#pragma once

#include <QPointer>

#include "CsvRecordsExport.h"
#include "NSRecoryTableView.h"
#include "RecordTableModelOf.h"

template <class Columns>
class RecordListView : public NSRecoryTableView {
public:
    using Record = typename Columns::Record;
    using RecordsModel = RecordTableModelOf<Columns>;

    RecordListView(qint64 kind, Rules rules, QObject* parent) : NSRecoryTableView(kind, rules, parent) {
        m_records = new RecordsModel(this);
        SetModel(m_records);
    }

    void AddRecoryFile(const RecoryResults& results) override {
        m_records->SetRecords(SharedRecords<Record>(RecoryResultsAs<Delivered<Record>>(results)));
        RecordsStored();
    }
    RecordsModel* Records() const { return m_records; }

protected:
    void ClearRecords() override { m_records->SetRecords({}); }
    std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const override {
        return std::make_unique<CsvRecordsExport<Record>>(m_records->RecordsAt(rows), Columns::FileKey(),
                                                          Columns::HeaderKey(), &Columns::Row);
    }

private:
    QPointer<RecordsModel> m_records;
};
