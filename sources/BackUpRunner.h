// BackUpRunner: makes one backup of a connected phone with the backup tool idevicebackup2 (from
// the RECORY_IDEVICEBACKUP2 environment variable, else from PATH), started as our own child
// with an argument list and line-buffered output. Progress and the end are told through the
// two callbacks on the main thread; Start itself tells only the first 0. One run at a time;
// Stop ends only the child this runner started. Lives on the main thread.
#pragma once

#include "BackUpOutputParser.h"
#include "DeviceInfo.h"

#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class BackUpRunner : public QObject {
    Q_OBJECT
public:
    using ProgressFn = std::function<void(int percent)>;
    // An empty error text means success; info is the record given to Start.
    using FinishFn = std::function<void(const std::string& error, const std::shared_ptr<DeviceInfo>& info)>;

    explicit BackUpRunner(QObject* parent = nullptr);
    ~BackUpRunner() override;

    ProgressFn OnProgress;
    FinishFn OnFinish;

    // Starts a backup of the phone into backupRoot/<its identifier>; false (nothing sent) while
    // another backup runs.
    bool Start(std::shared_ptr<DeviceInfo> info, const QString& backupRoot);
    // Ends our running child (terminate, wait, then kill) and waits for it; the run then ends
    // with a failure.
    void Stop();

    bool IsRunning() const { return static_cast<bool>(m_info); }
    int Progress() const { return m_progress; }
    // Whether a backup tool that this runner launched is under way now (from its launch to the
    // end of its run).
    bool IsToolRunning() const { return m_toolRunning; }

    static QString ToolPath();

private:
    void Run(unsigned run);
    void OnOutput();
    void OnProcessFinished(int exitCode, QProcess::ExitStatus status);
    void OnProcessError(QProcess::ProcessError error);
    void FailWithoutTool(const char* why);
    // Ends our running child: terminate, wait, then kill; its end arrives in OnProcessFinished.
    void EndChild();
    void Report(int percent);
    void Finish(const std::string& error);

    std::unique_ptr<QProcess> m_process;
    BackUpOutputParser m_parser;
    std::shared_ptr<DeviceInfo> m_info;  // set while a run is under way
    QString m_backupRoot;
    int m_progress = 0;
    unsigned m_generation = 0;  // which Start a queued Run belongs to
    bool m_cancelled = false;
    bool m_toolRunning = false;
    bool m_ending = false;  // our child is being ended; its end reports the run
};
