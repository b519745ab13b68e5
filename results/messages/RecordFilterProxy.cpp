/*
 * Narrows a record table to the rows that pass the deleted filter, the added rule and the search
 * key. Each setter stores its part and calls Refilter, which drops the old row mapping;
 * filterAcceptsRow then decides each row anew. The lookups between shown and model rows read that
 * mapping.
 */
#include "RecordFilterProxy.h"

#include "RecordTableModel.h"

RecordFilterProxy::RecordFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(RecordTableModel::SortRole);
    // A change in the model, such as a tick, neither moves nor hides rows until Refilter runs.
    setDynamicSortFilter(false);
}

void RecordFilterProxy::setSourceModel(QAbstractItemModel* model) {
    // Set before the base call, which may already lead to filterAcceptsRow; while this is null, no
    // row is accepted.
    m_records = qobject_cast<RecordTableModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

void RecordFilterProxy::SetShowDeleteOnly(bool on) {
    if (on == m_showDeleteOnly) return;
    m_showDeleteOnly = on;
    Refilter();
}

void RecordFilterProxy::SetLowerKey(const QByteArray& lowerKey) {
    if (lowerKey == m_lowerKey) return;
    m_lowerKey = lowerKey;
    Refilter();
}

void RecordFilterProxy::Refilter() {
    // A whole new mapping and one layout change: the shown rows of a large list are rarely one
    // block, and a row removal per gap would cost the views a pass each.
    invalidate();
}

void RecordFilterProxy::SetRowFilter(std::function<bool(int)> accepts) {
    m_rowFilter = std::move(accepts);
    Refilter();
}

std::vector<int> RecordFilterProxy::ShownRows() const {
    std::vector<int> rows;
    rows.reserve(size_t(rowCount()));
    for (int r = 0; r < rowCount(); ++r) rows.push_back(SourceRow(r));
    return rows;
}

int RecordFilterProxy::SourceRow(int shownRow) const {
    if (shownRow < 0 || shownRow >= rowCount()) return -1;
    return mapToSource(index(shownRow, 0)).row();
}

bool RecordFilterProxy::isShown(int sourceRow) const {
    if (!m_records || sourceRow < 0 || sourceRow >= m_records->rowCount()) return false;
    return mapFromSource(m_records->index(sourceRow, 0)).isValid();
}

bool RecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!m_records || sourceParent.isValid()) return false;
    if (m_showDeleteOnly && !m_records->isDeleted(sourceRow)) return false;
    if (m_rowFilter && !m_rowFilter(sourceRow)) return false;
    // The search comes last, so rows dropped by the other tests are never searched.
    return m_lowerKey.isEmpty() || m_records->Matches(sourceRow, m_lowerKey);
}
