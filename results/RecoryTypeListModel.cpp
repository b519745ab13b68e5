/*
 * Holds the sidebar rows in one vector and answers views from it through data(). Edits to existing
 * rows change the vector first and then emit dataChanged with the roles concerned, while appending
 * and clearing run between Qt's begin and end calls, so attached views stay in step. The shown
 * label is not stored but joined from name and count on each request.
 */
#include "RecoryTypeListModel.h"

#include "NSLanguage.h"
#include "WritingDirection.h"

namespace {
constexpr qint32 kTenThousand = 10000;
}

int RecoryTypeListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecoryTypeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const NSSelectRecoryTypeListData& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return LabelText(row);
    case Qt::CheckStateRole:
        return row.isChecked ? Qt::Checked : Qt::Unchecked;
    case TypeRole:
        return row.Type;
    case IsHeadRole:
        return row.isTypeHead;
    case NumRole:
        return row.nNum;
    case IconRole:
        return row.TypeIcon;
    case NameRole:
        return row.TypeName;
    default:
        return {};
    }
}

Qt::ItemFlags RecoryTypeListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // setData is not overridden, so a click in a standard view changes no box by itself; boxes
    // change through SetChecked.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void RecoryTypeListModel::AddTypeList(const QString& name, const QString& imageFile, bool isHead, qint64 type) {
    const int at = rowCount();
    beginInsertRows({}, at, at);
    NSSelectRecoryTypeListData row;
    row.TypeName = name;
    row.TypeIcon = imageFile;
    row.isTypeHead = isHead;
    row.Type = type;
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void RecoryTypeListModel::ClearRows() {
    if (m_rows.empty()) return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void RecoryTypeListModel::SetTypeNum(qint64 type, qint32 num) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Heads are skipped even when their Type matches, so their count stays -1 and their label
        // shows no number.
        if (m_rows[i].Type != type || m_rows[i].isTypeHead) continue;
        m_rows[i].nNum = num;
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, {Qt::DisplayRole, NumRole});
    }
}

void RecoryTypeListModel::UpdateNames(const std::function<QString(qint64)>& nameOf) {
    // Without rows the last index below would be row -1, which is invalid.
    if (m_rows.empty()) return;
    for (auto& row : m_rows) {
        const QString name = nameOf(row.Type);
        if (!name.isEmpty()) row.TypeName = name;
    }
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole, NameRole});
}

bool RecoryTypeListModel::SetChecked(const std::function<bool(const NSSelectRecoryTypeListData&)>& pick, bool on) {
    bool any = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!pick(m_rows[i])) continue;
        // Set before the comparison, so a picked row whose box already has the wanted state still
        // counts as picked.
        any = true;
        if (m_rows[i].isChecked == on) continue;
        m_rows[i].isChecked = on;
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, {Qt::CheckStateRole});
    }
    return any;
}

bool RecoryTypeListModel::SetCheckedType(qint64 type, bool on) {
    return SetChecked([type](const NSSelectRecoryTypeListData& row) { return row.Type == type; }, on);
}

bool RecoryTypeListModel::AllChecked(const std::function<bool(const NSSelectRecoryTypeListData&)>& pick) const {
    for (const auto& row : m_rows)
        if (pick(row) && !row.isChecked) return false;
    return true;
}

QString RecoryTypeListModel::LabelText(const NSSelectRecoryTypeListData& row) {
    return row.TypeName + CountSuffix(row.nNum);
}

QString RecoryTypeListModel::CountSuffix(qint32 num) {
    // Only a negative count means none was reported; 0 is still shown in the parentheses.
    if (num < 0) return {};
    // The count in its own direction, so it stays at the label's end after a name of mixed
    // writing ("جهات اتصال WeChat(16)").
    return u'(' + WritingDirection::Isolate(CountText(num)) + u')';
}

QString RecoryTypeListModel::CountText(qint32 num) {
    // Strictly above: 10000 appears in full, while 10001 and 19999 both give 1, the unit and "+",
    // and 25000 gives 2, because the division drops the remainder.
    if (num > kTenThousand) return QStringLiteral("%1%2+").arg(num / kTenThousand).arg(Localized("UnitWan"));
    return QString::number(num);
}
