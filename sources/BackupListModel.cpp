/*
 * Presents the shared backup records as a flat table for Qt views. Cell texts are made from the
 * record at each request and titles are looked up likewise, so nothing is cached and a language
 * change needs only a signal.
 */
#include "BackupListModel.h"

#include "NSLanguage.h"
#include "PlainText.h"

void BackupListModel::SetBackups(std::vector<std::shared_ptr<DeviceInfo>> backups) {
    beginResetModel();
    m_backups = std::move(backups);
    endResetModel();
}

void BackupListModel::AddBackup(std::shared_ptr<DeviceInfo> backup) {
    // Taken before the push: with three backups listed, the new row is 3, both first and last of
    // the inserted range. The record must not be null, since data() dereferences it.
    const int row = int(m_backups.size());
    beginInsertRows({}, row, row);
    m_backups.push_back(std::move(backup));
    endInsertRows();
}

void BackupListModel::UpdateLanguage() { emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1); }

int BackupListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and table cells have no children.
    return parent.isValid() ? 0 : int(m_backups.size());
}

int BackupListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BackupListModel::data(const QModelIndex& index, int role) const {
    // Keeps an invalid or out-of-range index from reaching the subscript below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const DeviceInfo& info = *m_backups[size_t(index.row())];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    QString text;
    switch (index.column()) {
    case Name: text = PlainText::ShownUtf8(info.getDeviceName()); break;
    case Date: text = PlainText::ShownUtf8(info.BackUpTime); break;
    case Serial: text = PlainText::ShownUtf8(info.getSerialNumber()); break;
    // State ends here and has no text of its own.
    default: return {};
    }
    return role == Qt::ToolTipRole ? PlainText::ToolTip(text) : text;
}

QVariant BackupListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Name: return Localized("iTunesNameCell");
    case Date: return Localized("iTunesUpdateTimeCell");
    case Serial: return Localized("iTunesNumCell");
    case State: return Localized("iTunesStateCell");
    default: return {};
    }
}
