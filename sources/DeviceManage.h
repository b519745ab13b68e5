// DeviceManage: the one process-wide object through which the interface reaches phones and
// backups. It composes the device half (DeviceManageDevice: connected phones, trust checks,
// backups) and the engine half (ScanHandOver: manifest analysis and scan) behind one name,
// shows the trust prompt and the connection error alert, and has the engine's messages run on
// the main thread. Made on first use of shareInstance; main thread only (the queries isScan,
// isScanStop and isPause may be read from any thread).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "DeviceBackend.h"
#include "DeviceManageDevice.h"
#include "ScanHandOver.h"
#include "SharedInstance.h"

class DeviceManage : public QObject, public SharedInstance<DeviceManage> {
    Q_OBJECT
public:
    using BackendFactory = std::function<std::unique_ptr<DeviceBackend>()>;
    // What the next shareInstance takes its phone backend from (tests and tools; the default is
    // the phone library's).
    static void SetDeviceBackendFactory(BackendFactory factory);

    ~DeviceManage() override;

    // The home window.
    void setDelegate(DeviceManageDelegate* delegate) { m_device->setDelegate(delegate); }
    DeviceManageDelegate* delegate() const { return m_device->delegate(); }
    // The progress page: receives the backup's and the analysis's messages.
    void setBackUpdelegate(BackUpDelegate* delegate);
    BackUpDelegate* backUpdelegate() const { return m_engine->backUpdelegate(); }
    // The results container: receives the scan's results.
    void setScanFileDelegate(ScanFileDelegate* delegate) { m_engine->setScanFileDelegate(delegate); }
    ScanFileDelegate* scanFileDelegate() const { return m_engine->scanFileDelegate(); }

    const std::vector<std::shared_ptr<DeviceInfo>>& GetAllDeviceInfo() const { return m_device->GetAllDeviceInfo(); }

    // Backup of a connected phone into HomeBackUpPath()/<identifier>.
    bool StartBackUp(std::shared_ptr<DeviceInfo> info) { return m_device->StartBackUp(std::move(info)); }
    void StopIDeviceBackUp() { m_device->StopIDeviceBackUp(); }
    bool isRunIDeviceBackUp() const { return m_device->isRunIDeviceBackUp(); }
    static QString HomeBackUpPath() { return DeviceManageDevice::HomeBackUpPath(); }

    // Manifest analysis of an analysed backup record; Analyze and one AnalyzeFinish follow.
    void StartAnalyze(std::shared_ptr<const DeviceInfo> info) { m_engine->StartAnalyze(std::move(info)); }
    // A scan of the analysed backup with the selection (17 "1"/"0"); false while one runs.
    bool StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) {
        return m_engine->StartScan(std::move(info), selection);
    }
    bool isScan() const { return m_engine->isScan(); }
    bool isScanStop() const { return m_engine->isScanStop(); }
    void SetPauseScan(bool run) { m_engine->SetPauseScan(run); }
    bool isPause() const { return m_engine->isPause(); }
    void StopScan() { m_engine->StopScan(); }
    std::shared_ptr<const DeviceInfo> ScanDeviceInfo() const { return m_engine->ScanDeviceInfo(); }
    std::filesystem::path WorkFolderOfScan() const { return m_engine->WorkFolderOfScan(); }
    const ScanFileSuffix& Suffixes() const { return m_engine->Suffixes(); }

    DeviceManageDevice& DeviceHalf() { return *m_device; }
    ScanHandOver& EngineHalf() { return *m_engine; }

private:
    friend class SharedInstance<DeviceManage>;
    DeviceManage();
    void InitScanFileSuffix();
    void ShowTrustPrompt();

    std::unique_ptr<DeviceManageDevice> m_device;
    std::unique_ptr<ScanHandOver> m_engine;  // after the device half: its worker ends first
};
