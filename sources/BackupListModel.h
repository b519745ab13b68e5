// BackupListModel: the rows of the backup list, one per listed backup: device name, backup
// time, serial number and the select column (whose button the page places over the cell). The
// model shares the records with the page; it changes only on the main thread.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "DeviceInfo.h"

class BackupListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Date, Serial, State, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void SetBackups(std::vector<std::shared_ptr<DeviceInfo>> backups);
    // One more row at the end.
    void AddBackup(std::shared_ptr<DeviceInfo> backup);
    const std::vector<std::shared_ptr<DeviceInfo>>& Backups() const { return m_backups; }
    // The column titles follow the language.
    void UpdateLanguage();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::shared_ptr<DeviceInfo>> m_backups;
};
