// DeviceManage: the one process-wide object through which the interface reaches phones and
// backups. It composes the device half (DeviceManageDevice: connected phones, trust prompt,
// backups) and the engine half (analysis of a backup's manifest and the scan) behind one name,
// shows the trust prompt and the connection error alert, and hands engine messages to the main
// thread. Made on first use of shareInstance; main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "AnalysisHalf.h"
#include "DeviceBackend.h"
#include "DeviceManageDevice.h"
#include "SharedInstance.h"

class DeviceManage : public QObject, public SharedInstance<DeviceManage> {
    Q_OBJECT
public:
    using BackendFactory = std::function<std::unique_ptr<DeviceBackend>()>;
    using AnalysisFactory = std::function<std::unique_ptr<AnalysisHalf>()>;
    // What the next shareInstance builds its halves from (tests and tools; the default is the
    // phone library's backend).
    static void SetDeviceBackendFactory(BackendFactory factory);
    static void SetAnalysisFactory(AnalysisFactory factory);

    ~DeviceManage() override;

    // The home window.
    template <class T>
    void setDelegate(T* delegate) { m_device->setDelegate(delegate); }
    DeviceManageDelegate* delegate() const { return m_device->delegate(); }
    // The progress page: receives the backup's and the analysis's messages.
    template <class T>
    void setBackUpdelegate(T* delegate) {
        m_device->setBackUpdelegate(delegate);
        m_analysis->setBackUpdelegate(delegate);
    }
    BackUpDelegate* backUpdelegate() const { return m_device->backUpdelegate(); }

    const std::vector<std::shared_ptr<DeviceInfo>>& GetAllDeviceInfo() const { return m_device->GetAllDeviceInfo(); }
    DeviceManageDevice& DeviceHalf() { return *m_device; }

    // Backup of a connected phone into HomeBackUpPath()/<identifier>.
    bool StartBackUp(std::shared_ptr<DeviceInfo> info) { return m_device->StartBackUp(std::move(info)); }
    void StopIDeviceBackUp() { m_device->StopIDeviceBackUp(); }
    bool isRunIDeviceBackUp() const { return m_device->isRunIDeviceBackUp(); }
    static QString HomeBackUpPath() { return DeviceManageDevice::HomeBackUpPath(); }

    // Manifest analysis of an analysed backup record; Analyze and one AnalyzeFinish follow.
    void StartAnalyze(std::shared_ptr<const DeviceInfo> info) { m_analysis->StartAnalyze(std::move(info)); }
    bool isScan() const { return m_analysis->isScan(); }

private:
    friend class SharedInstance<DeviceManage>;
    DeviceManage();
    void ShowTrustPrompt();

    std::unique_ptr<AnalysisHalf> m_analysis;
    std::unique_ptr<DeviceManageDevice> m_device;
};
