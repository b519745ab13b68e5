/*
 * Answers a view's questions from the virtual record functions and keeps the selection in three
 * structures that must agree: the ticking order, a flag per row and a count per tick text. Tick,
 * Untick and SetTicked change them together and then emit dataChanged for the rows concerned. Rows
 * are known by number only, so ResetTicks has to run whenever the records are replaced, after the
 * new ones are in place, because it sizes the flags by RecordCount.
 */
#include "RecordTableModel.h"

#include <algorithm>

#include "NSLanguage.h"
#include "PlainText.h"

namespace {
// What a tick changes in a row (the tick column sorts by its tick).
const QList<int> kTickRoles = {Qt::CheckStateRole, RecordTableModel::TickedRole, RecordTableModel::SortRole};
}  // namespace

int RecordTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RecordCount(); }

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == kSelectColumn) return {};
        return PlainText::Shown(Text(row, index.column()));
    case Qt::CheckStateRole:
        if (index.column() != kSelectColumn) return {};
        return isTicked(row) ? Qt::Checked : Qt::Unchecked;
    case SortRole:
        return index.column() == kSelectColumn ? QVariant(isTicked(row)) : SortValue(row, index.column());
    case DeletedRole:
        return isDeleted(row);
    case TickedRole:
        return isTicked(row);
    default:
        return role >= FirstCustomRole ? CustomData(row, index.column(), role) : QVariant();
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section == kSelectColumn) return {};
    const QString key = TitleKey(section);
    return key.isEmpty() ? QVariant() : QVariant(Localized(key));
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kSelectColumn) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RecordTableModel::isRecordTicked(int row) const {
    // The flags may be shorter than the record list, as they are first sized by a reset, SetTicked
    // or Mark, so both bounds are checked.
    return row >= 0 && size_t(row) < m_rowTicked.size() && row < RecordCount() && m_rowTicked[size_t(row)];
}

bool RecordTableModel::isTicked(int row) const {
    if (row < 0 || row >= RecordCount()) return false;
    const QString key = TickKey(row);
    return key.isEmpty() ? isRecordTicked(row) : m_keyTicks.contains(key);
}

bool RecordTableModel::Tick(int row) {
    // Asks for the record's own tick, not isTicked: a row that shows ticked only through another
    // row's text can still join the selection.
    if (row < 0 || row >= RecordCount() || isRecordTicked(row)) return false;
    m_ticked.push_back(row);
    Mark(row, true);
    return true;
}

bool RecordTableModel::Untick(int row) {
    if (!isRecordTicked(row)) return false;
    std::erase(m_ticked, row);
    Mark(row, false);
    return true;
}

std::vector<int> RecordTableModel::TickTogether(int row) const {
    if (row < 0 || row >= RecordCount()) return {};
    const QString key = TickKey(row);
    if (key.isEmpty()) return {row};
    return RowsByTickKey().value(key);
}

const QHash<QString, std::vector<int>>& RecordTableModel::RowsByTickKey() const {
    // The map is built once per set of records, so ticking a row does not scan the whole list each
    // time.
    if (!m_rowsByKeyMade) {
        m_rowsByKey.clear();
        for (int r = 0; r < RecordCount(); ++r) {
            const QString key = TickKey(r);
            if (!key.isEmpty()) m_rowsByKey[key].push_back(r);
        }
        m_rowsByKeyMade = true;
    }
    return m_rowsByKey;
}

void RecordTableModel::SetTicked(const std::vector<int>& rows) {
    ClearTickState();
    for (int row : rows) {
        // The flag also catches duplicates: rows {2, 5, 2} give the ticking order {2, 5}.
        if (row < 0 || row >= RecordCount() || m_rowTicked[size_t(row)]) continue;
        m_ticked.push_back(row);
        const QString key = TickKey(row);
        if (!key.isEmpty()) ++m_keyTicks[key];
        m_rowTicked[size_t(row)] = 1;
    }
    // One signal covers the whole table, since rows that lost their tick must repaint as well as
    // those that gained one.
    if (RecordCount() > 0) emit dataChanged(index(0, 0), index(RecordCount() - 1, columnCount() - 1), kTickRoles);
}

void RecordTableModel::ClearTicks() { SetTicked({}); }

void RecordTableModel::ResetTicks() {
    // SetTicked calls this part alone: there the records stay the same, so the map of rows by tick
    // text remains valid.
    ClearTickState();
    m_rowsByKey.clear();
    m_rowsByKeyMade = false;
}

void RecordTableModel::ClearTickState() {
    m_ticked.clear();
    m_keyTicks.clear();
    m_rowTicked.assign(size_t(std::max(0, RecordCount())), 0);
}

void RecordTableModel::Mark(int row, bool ticked) {
    if (m_rowTicked.size() != size_t(RecordCount())) m_rowTicked.resize(size_t(RecordCount()), 0);
    m_rowTicked[size_t(row)] = ticked ? 1 : 0;
    const QString key = TickKey(row);
    if (!key.isEmpty()) {
        if (ticked) {
            // With two rows of one text ticked the count is 2; unticking one leaves 1, and both
            // still show ticked.
            ++m_keyTicks[key];
        } else if (--m_keyTicks[key] <= 0) {
            // The entry must go at zero, because isTicked only asks whether the text is present.
            m_keyTicks.remove(key);
        }
    }
    EmitTicksChanged(row);
}

void RecordTableModel::EmitTicksChanged(int row) {
    // Every row of the same text shows the change.
    for (int r : TickTogether(row)) emit dataChanged(index(r, 0), index(r, columnCount() - 1), kTickRoles);
}
