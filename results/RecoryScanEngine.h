// RecoryScanEngine: what the results page needs of the scan: start one, pause and resume it,
// stop it, read its two state flags and its work folder, and name the receiver of its results. The application's
// DeviceManage satisfies it through RecoryScanEngineOf; tests give a fake. Main thread (the two
// flags may be read from any thread).
#pragma once

#include <filesystem>
#include <memory>

#include "DeviceInfo.h"
#include "ScanCategory.h"
#include "ScanFileDelegate.h"

class RecoryScanEngine {
public:
    virtual ~RecoryScanEngine() = default;

    virtual void setScanFileDelegate(ScanFileDelegate* delegate) = 0;
    // Starts a scan; false (with a log line of the engine's) while one still runs.
    virtual bool StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) = 0;
    // false pauses, true runs on.
    virtual void SetPauseScan(bool run) = 0;
    virtual void StopScan() = 0;
    // The scan worker runs.
    virtual bool isScan() const = 0;
    // The scan has not been stopped (true from a start until StopScan).
    virtual bool isScanStop() const = 0;
    // The last scan's private work folder, when it was made (a save never writes into it).
    virtual std::filesystem::path WorkFolderOfScan() const = 0;
};

// The engine interface over any object with the same operations (DeviceManage, ScanHandOver).
template <class Engine>
class RecoryScanEngineOf : public RecoryScanEngine {
public:
    explicit RecoryScanEngineOf(Engine& engine) : m_engine(engine) {}
    void setScanFileDelegate(ScanFileDelegate* delegate) override { m_engine.setScanFileDelegate(delegate); }
    bool StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) override {
        return m_engine.StartScan(std::move(info), selection);
    }
    void SetPauseScan(bool run) override { m_engine.SetPauseScan(run); }
    void StopScan() override { m_engine.StopScan(); }
    bool isScan() const override { return m_engine.isScan(); }
    bool isScanStop() const override { return m_engine.isScanStop(); }
    std::filesystem::path WorkFolderOfScan() const override { return m_engine.WorkFolderOfScan(); }

private:
    Engine& m_engine;
};
