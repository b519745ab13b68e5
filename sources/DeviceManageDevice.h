// DeviceManageDevice: the device half of DeviceManage. It keeps the list of connected phones
// (AllDeviceInfo), tells the home window of arrivals and departures, asks for the trust prompt
// and for error alerts, and makes backups for the progress page. It owns the device backend,
// the subscriber and the backup runner; delegates are weak. Main thread only. DeviceManage
// composes this half with the analysis half behind one object.
#pragma once

#include "BackUpDelegate.h"
#include "BackUpRunner.h"
#include "DelegateLifetime.h"
#include "DeviceBackend.h"
#include "DeviceInfo.h"
#include "DeviceManageDelegate.h"
#include "NSDeviceLine.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class DeviceManageDevice : public QObject {
    Q_OBJECT
public:
    explicit DeviceManageDevice(std::unique_ptr<DeviceBackend> backend, QObject* parent = nullptr);
    ~DeviceManageDevice() override;

    // Subscribes to phone notifications, once for the whole run.
    void CreateDeviceConnection();
    const std::vector<std::shared_ptr<DeviceInfo>>& GetAllDeviceInfo() const { return m_allDeviceInfo; }

    void setDelegate(DeviceManageDelegate* delegate) { m_delegate.Set(delegate); }
    DeviceManageDelegate* delegate() const { return m_delegate.get(); }
    void setBackUpdelegate(BackUpDelegate* delegate) { m_backUpdelegate.Set(delegate); }
    BackUpDelegate* backUpdelegate() const { return m_backUpdelegate.get(); }

    // The trust prompt's completion button: the phones waiting for trust are checked again
    // once the button's handler has returned.
    void TrustPromptCompleted();

    // Backs up a connected phone into HomeBackUpPath()/<its identifier>; the backup delegate
    // receives BackUpProgress and one BackUpFinish. False (nothing sent) while a backup runs.
    bool StartBackUp(std::shared_ptr<DeviceInfo> info);
    // Ends the running backup tool that this program started; the backup then fails.
    void StopIDeviceBackUp();
    // "<caches>/<application identifier>/backup"; empty when no cache folder is known. Not created here.
    static QString HomeBackUpPath();
    int BackUpProgress() const { return m_backUp.Progress(); }
    bool isRunIDeviceBackUp() const { return m_backUp.IsToolRunning(); }

signals:
    void trustPromptRequested();
    void trustPromptDone();
    // A phone could not be connected: show the text in an alert with one "确定" button.
    void alertRequested(const QString& text);

private:
    void HandleAddDevice(const std::shared_ptr<DeviceInfo>& info);
    void HandleRemoveDevice(const std::string& handle);
    void HandleLineError(const QString& message, bool restart);

    std::vector<std::shared_ptr<DeviceInfo>> m_allDeviceInfo;
    DelegateRef<DeviceManageDelegate> m_delegate;
    DelegateRef<BackUpDelegate> m_backUpdelegate;
    std::unique_ptr<DeviceBackend> m_backend;
    std::unique_ptr<NSDeviceLine> m_deviceLine;  // declared after the backend: released first
    BackUpRunner m_backUp;
};
