// IParserOwner: what a database parser (CCommonInterFace) needs of the engine that runs it: the
// stop flag, the progress relay with its step counters, the backup folder and the scan's ledger
// of work and time. Every operation
// has an empty default, so a plain IParserOwner is an owner that never stops, reports nothing
// and reads no backup. The stop flag may be set from any thread; everything else is called on
// the scan worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

class DatabaseChecks;
class ScanLedger;

class IParserOwner {
public:
    virtual ~IParserOwner() = default;

    // The engine's stop request, or null when there is none. Read between pages and candidates.
    virtual const std::atomic<bool>* StopFlag() const { return nullptr; }
    // Relays one progress report (category code, phase, current, total) to the scan's sink.
    virtual void ReportProgress(uint32_t category, int32_t phase, int32_t current, int32_t total) {}
    // Sets the finished-step count to 0 and the step count to `count`.
    virtual void SetStepCount(int32_t count) {}
    virtual void AddFinishedSteps(int32_t count) {}
    // The folder of the backup being read, or empty. A database written inside it is a file of
    // the backup, opened by the rules of BackupFileAccess; any other is a private copy.
    virtual std::filesystem::path BackupFolder() const { return {}; }
    // The checks of the databases opened so far (DatabaseCheck), kept so that each database is
    // checked, and a damaged one rebuilt, once per scan; null: every open checks afresh.
    virtual DatabaseChecks* CheckedDatabases() { return nullptr; }
    // The scan's one budget of work and time (ScanLedger), which every connection the parsers
    // open and every text reader takes its share of; null: each has bounds of its own.
    virtual std::shared_ptr<ScanLedger> Ledger() const { return nullptr; }
};
