// NSiTunesListSelectCell: the select button of one row of the backup list; pressing it hands
// the row's backup to the cell's delegate (the backup list). The cell shares the record; the
// delegate is weak. Owned by the table; main thread only.
#pragma once

#include "DelegateLifetime.h"

#include <QPushButton>
#include <QWidget>
#include <memory>

#include "DeviceInfo.h"

class NSiTunesListSelectCellDelegate : public DelegateLifetime {
public:
    virtual ~NSiTunesListSelectCellDelegate() = default;
    virtual void SelectDeviceInfo(const std::shared_ptr<DeviceInfo>& info) {}
};

class NSiTunesListSelectCell : public QWidget {
    Q_OBJECT
public:
    explicit NSiTunesListSelectCell(QWidget* parent = nullptr);

    void setDelegate(NSiTunesListSelectCellDelegate* delegate) { m_delegate.Set(delegate); }
    void setDeviceInfo(std::shared_ptr<DeviceInfo> info) { m_deviceInfo = std::move(info); }
    const std::shared_ptr<DeviceInfo>& pDeviceInfo() const { return m_deviceInfo; }
    void setLanguage();
    void SelectEvent();
    QPushButton* SelectBt() const { return m_selectBt; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_selectBt;
    std::shared_ptr<DeviceInfo> m_deviceInfo;
    DelegateRef<NSiTunesListSelectCellDelegate> m_delegate;
};
