// RecordTableModel: the model behind every record table of the result views: one row per record
// of the delivered list (in delivery order), text in DisplayRole (cut to the length widgets are
// given, PlainText::Shown), the raw value in SortRole, the deleted mark in DeletedRole, and the
// tick of each row. The ticks are kept here in ticking order, so the table, the header box and
// the save all read one selection. The records are owned by the concrete model
// (RecordTableModelOf); this base knows rows only. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <vector>

class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole + 1,  // the raw value of the cell (number, time, text)
        DeletedRole,                  // bool: the record was carved from free space
        TickedRole,                   // bool: the record is ticked (every column of the row)
        FirstCustomRole = Qt::UserRole + 32,
    };
    // Column 0 of every record table is the tick box.
    static constexpr int kSelectColumn = 0;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // ---- records (the concrete model supplies them) ----
    virtual int RecordCount() const = 0;
    virtual bool isDeleted(int row) const = 0;
    // True when the record matches the lower-cased UTF-8 search key (its searched fields).
    virtual bool Matches(int row, const QByteArray& lowerKey) const = 0;

    // ---- ticks ----
    // The tick as the row's box shows it: the record is ticked, or (views that tick by a text)
    // some ticked record bears the row's text.
    bool isTicked(int row) const;
    // The record itself is in the selection.
    bool isRecordTicked(int row) const;
    // Adds the record (nothing when it is in already); false when nothing changed.
    bool Tick(int row);
    // Removes the record; false when it was not in.
    bool Untick(int row);
    // The rows that tick together with `row`: every row bearing its tick text (in row order), or
    // the row alone where records tick each for itself.
    std::vector<int> TickTogether(int row) const;
    // Replaces the ticks with these rows, in this order (duplicate records dropped).
    void SetTicked(const std::vector<int>& rows);
    void ClearTicks();
    // The ticked rows in ticking order.
    const std::vector<int>& TickedRows() const { return m_ticked; }
    int TickedCount() const { return int(m_ticked.size()); }

protected:
    // What ticks are compared by: the empty text (the default) means the record itself; views
    // that tick by a text (a title) return it, and rows with the same text tick together.
    virtual QString TickKey(int row) const { return {}; }
    virtual QString Text(int row, int column) const = 0;
    virtual QVariant SortValue(int row, int column) const = 0;
    virtual QString TitleKey(int column) const = 0;
    // Further roles of a concrete model (FirstCustomRole and up).
    virtual QVariant CustomData(int row, int column, int role) const { return {}; }

    // Drops the ticks (and what is known of the records' tick texts); the concrete model calls
    // this inside its reset.
    void ResetTicks();

private:
    void ClearTickState();
    void Mark(int row, bool ticked);
    void EmitTicksChanged(int row);
    // The rows of each tick text, made on first need after the records changed.
    const QHash<QString, std::vector<int>>& RowsByTickKey() const;

    std::vector<int> m_ticked;        // rows, in ticking order
    std::vector<char> m_rowTicked;    // by row
    QHash<QString, int> m_keyTicks;   // ticked records per tick text (views that tick by text)
    mutable QHash<QString, std::vector<int>> m_rowsByKey;
    mutable bool m_rowsByKeyMade = false;
};
