// RecordFilterProxy: what a record table shows of its model: every record, only the deleted
// ones (the show-deleted filter), and of those the ones matching the search key. Rows keep the
// model's order; a sort, when a view asks for one, reads SortRole. Main thread only.
#pragma once

#include <QByteArray>
#include <QSortFilterProxyModel>
#include <functional>
#include <vector>

class RecordTableModel;

class RecordFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RecordFilterProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;
    RecordTableModel* Records() const { return m_records; }

    bool ShowDeleteOnly() const { return m_showDeleteOnly; }
    void SetShowDeleteOnly(bool on);
    // The lower-cased UTF-8 key; empty shows every record the deleted filter lets through.
    const QByteArray& LowerKey() const { return m_lowerKey; }
    void SetLowerKey(const QByteArray& lowerKey);
    // A further rule a view adds (the WeChat view: the account on show); empty lets all through.
    // Call Refilter after the rule's own state changed.
    void SetRowFilter(std::function<bool(int sourceRow)> accepts);
    void Refilter();

    // The model rows on show, in shown order.
    std::vector<int> ShownRows() const;
    // The model row of a shown row, -1 outside the shown list.
    int SourceRow(int shownRow) const;
    // True when the model row is on show.
    bool isShown(int sourceRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    RecordTableModel* m_records = nullptr;
    bool m_showDeleteOnly = false;
    QByteArray m_lowerKey;
    std::function<bool(int)> m_rowFilter;
};
