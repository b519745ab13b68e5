// RecordTableModelOf: the record table model of one kind, made from a column description
// `Columns` that every view writes once:
//     using Record = NSCallLogData;
//     enum Column { SelectCell, Name, ..., ColumnCount };      // SelectCell is column 0
//     static QString TitleKey(int column);                     // localised header key
//     static QString Text(const Record&, int column);          // DisplayRole (PlainText::ShownUtf8)
//     static QVariant SortValue(const Record&, int column);    // SortRole (raw value)
//     static bool Matches(const Record&, const QByteArray& lowerKey);   // search fields
//   optional:
//     static QString TickKey(const Record&);                   // tick by a text, not by record
//     static QVariant CustomData(const Record&, int column, int role);
// The records are shared with the delivery and never changed. Main thread only.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "RecordTableModel.h"

template <class Columns>
class RecordTableModelOf : public RecordTableModel {
public:
    using Record = typename Columns::Record;
    using Column = typename Columns::Column;
    using Records = std::vector<std::shared_ptr<const Record>>;

    using RecordTableModel::RecordTableModel;

    // Replaces the records (and drops every tick).
    void SetRecords(Records records) {
        beginResetModel();
        m_records = std::move(records);
        ResetTicks();
        endResetModel();
    }
    // Replaces the records keeping the ticks of those still there (the same record objects), in
    // their ticking order; with `tickAll` every new record is ticked.
    void ReplaceRecords(Records records, bool tickAll) {
        const Records ticked = RecordsAt(TickedRows());  // held, so no new record takes an old address
        SetRecords(std::move(records));
        std::vector<int> rows;
        if (tickAll) {
            rows.resize(m_records.size());
            for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
        } else if (!ticked.empty()) {
            std::unordered_map<const Record*, int> rowOf;
            for (size_t i = 0; i < m_records.size(); ++i) rowOf.try_emplace(m_records[i].get(), int(i));
            for (const auto& r : ticked)
                if (const auto it = rowOf.find(r.get()); it != rowOf.end()) rows.push_back(it->second);
        }
        if (!rows.empty()) SetTicked(rows);
    }
    const Records& AllRecords() const { return m_records; }
    const std::shared_ptr<const Record>& RecordAt(int row) const { return m_records[size_t(row)]; }
    // The records of these rows, in this order (what a save snapshot freezes).
    Records RecordsAt(const std::vector<int>& rows) const {
        Records chosen;
        chosen.reserve(rows.size());
        for (int row : rows) chosen.push_back(m_records[size_t(row)]);
        return chosen;
    }

    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(Columns::ColumnCount);
    }
    int RecordCount() const override { return int(m_records.size()); }
    bool isDeleted(int row) const override { return m_records[size_t(row)]->bDelete; }
    bool Matches(int row, const QByteArray& lowerKey) const override {
        return Columns::Matches(*m_records[size_t(row)], lowerKey);
    }

protected:
    QString TickKey(int row) const override {
        if constexpr (requires(const Record& r) { Columns::TickKey(r); })
            return Columns::TickKey(*m_records[size_t(row)]);
        else
            return {};
    }
    QString Text(int row, int column) const override { return Columns::Text(*m_records[size_t(row)], column); }
    QVariant SortValue(int row, int column) const override {
        return Columns::SortValue(*m_records[size_t(row)], column);
    }
    QString TitleKey(int column) const override { return Columns::TitleKey(column); }
    QVariant CustomData(int row, int column, int role) const override {
        if constexpr (requires(const Record& r) { Columns::CustomData(r, column, role); })
            return Columns::CustomData(*m_records[size_t(row)], column, role);
        else
            return {};
    }

private:
    Records m_records;
};

// The records of a delivered list, as the model keeps them.
template <class Record, class List>
std::vector<std::shared_ptr<const Record>> SharedRecords(const List& delivered) {
    std::vector<std::shared_ptr<const Record>> records;
    if (!delivered) return records;
    records.reserve(delivered->size());
    for (const auto& r : *delivered)
        if (r) records.push_back(r);
    return records;
}
