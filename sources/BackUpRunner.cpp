#include "BackUpRunner.h"

#include "EngineLog.h"
#include "LocalizedText.h"

#include <QDir>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace {

constexpr const char* kToolName = "idevicebackup2";
constexpr const char* kToolEnvironment = "RECORY_IDEVICEBACKUP2";
constexpr int kTerminateGraceMs = 3000;

// A unique device ID: letters, digits and dashes only. It names a folder and is passed to the
// tool, so nothing else may come through.
bool IsPlainIdentifier(const std::string& id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    return pattern.match(QString::fromStdString(id)).hasMatch();
}

void LogBackUp(const char* what) { EngineLog(std::string("执行IDeviceBackUp2备份[") + what + "]"); }

}  // namespace

BackUpRunner::BackUpRunner(QObject* parent) : QObject(parent) {}

BackUpRunner::~BackUpRunner() {
    OnProgress = nullptr;
    OnFinish = nullptr;
    Stop();
}

QString BackUpRunner::ToolPath() {
    const QString fromEnvironment = qEnvironmentVariable(kToolEnvironment);
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QStandardPaths::findExecutable(QString::fromLatin1(kToolName));
}

bool BackUpRunner::Start(std::shared_ptr<DeviceInfo> info, const QString& backupRoot) {
    if (IsRunning() || !info) {
        LogBackUp("拒绝:已有备份在进行");
        return false;
    }
    // The child of the previous run has ended; its object may still be delivering the signal
    // whose receiver started this run, so it goes once control is back in the event loop.
    if (m_process) m_process.release()->deleteLater();
    m_parser = BackUpOutputParser();
    m_info = std::move(info);
    m_backupRoot = backupRoot;
    m_cancelled = false;
    m_ending = false;
    const unsigned run = ++m_generation;
    Report(0);
    // The rest runs after the caller has returned, as a worker would.
    QMetaObject::invokeMethod(this, [this, run] { Run(run); }, Qt::QueuedConnection);
    return true;
}

void BackUpRunner::Run(unsigned run) {
    if (!IsRunning() || run != m_generation) return;  // stopped before it began
    LogBackUp("开始");
    Report(1);
    if (m_backupRoot.isEmpty()) return FailWithoutTool("失败:路径不存在");
    if (!IsPlainIdentifier(m_info->getIdentifyNumber())) return FailWithoutTool("失败:设备标识无效");
    const QString tool = ToolPath();
    if (tool.isEmpty()) return FailWithoutTool("失败:备份程序不存在");
    QDir().mkpath(m_backupRoot);  // a failure here shows as the tool's own failure

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &BackUpRunner::OnOutput);
    connect(m_process.get(), &QProcess::finished, this, &BackUpRunner::OnProcessFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &BackUpRunner::OnProcessError);
    const QStringList toolArguments{QStringLiteral("-u"), QString::fromStdString(m_info->getIdentifyNumber()),
                                    QStringLiteral("backup"), m_backupRoot};
    // stdbuf makes the tool flush every line, so progress arrives while it is printed.
    const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
    if (stdbuf.isEmpty())
        m_process->start(tool, toolArguments);
    else
        m_process->start(stdbuf, QStringList{QStringLiteral("-oL"), QStringLiteral("-eL"), tool} + toolArguments);
    m_toolRunning = true;
}

void BackUpRunner::OnOutput() {
    if (!m_process) return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    m_parser.Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                  [this](int percent) {
                      if (percent > m_progress) Report(percent);
                  });
    // A failure line ends the run at once: a tool that reports an error and keeps running
    // must not keep the user on the progress page. Its end then reports the failure.
    if (m_parser.Failed() && IsRunning() && !m_ending) EndChild();
}

void BackUpRunner::OnProcessError(QProcess::ProcessError error) {
    // Only a child that never ran ends here; every other error is followed by finished().
    if (error == QProcess::FailedToStart && IsRunning()) FailWithoutTool("失败:备份程序无法启动");
}

void BackUpRunner::OnProcessFinished(int exitCode, QProcess::ExitStatus status) {
    if (!IsRunning()) return;
    OnOutput();
    m_parser.Finish([this](int percent) {
        if (percent > m_progress) Report(percent);
    });
    if (m_cancelled || m_parser.Failed()) {
        LogBackUp(m_cancelled ? "备份取消" : "备份失败");
        return Finish(LocalizedText("BackUpFailureTitle"));
    }
    // No progress at all: the tool did not get going.
    if (m_progress <= 1) return FailWithoutTool("备份失败");
    if (status != QProcess::NormalExit || exitCode != 0) {
        LogBackUp("备份失败");
        return Finish(LocalizedText("BackUpFailureTitle"));
    }
    LogBackUp("备份完成");
    if (m_progress < 100) Report(100);
    m_info->AnalysisBackup((m_backupRoot + QLatin1Char('/')).toStdString() + m_info->getIdentifyNumber());
    Finish(std::string());
}

// Without the backup tool the design falls back to a second tool, which does not exist on this
// system: the fallback tells its start and reports failure.
void BackUpRunner::FailWithoutTool(const char* why) {
    LogBackUp(why);
    EngineLog("执行iTunes备份[开始备份]");
    Report(1);
    EngineLog("执行iTunes备份[备份失败]");
    Finish(LocalizedText("BackUpFailureTitle"));
}

void BackUpRunner::Stop() {
    if (!IsRunning()) return;
    m_cancelled = true;
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        // Nothing launched yet: the run ends here and its queued start is dropped.
        LogBackUp("备份取消");
        return Finish(LocalizedText("BackUpFailureTitle"));
    }
    EndChild();
}

void BackUpRunner::EndChild() {
    m_ending = true;
    // The end is reported from inside the wait; a receiver may start the next run there, so
    // the child is held by this local pointer (a replaced one is deleted only later).
    QProcess* child = m_process.get();
    if (child->state() == QProcess::Starting) child->waitForStarted();
    child->terminate();
    if (!child->waitForFinished(kTerminateGraceMs)) {
        child->kill();
        child->waitForFinished(-1);
    }
}

void BackUpRunner::Report(int percent) {
    m_progress = percent;
    if (OnProgress) OnProgress(percent);
}

void BackUpRunner::Finish(const std::string& error) {
    m_toolRunning = false;
    std::shared_ptr<DeviceInfo> info = std::move(m_info);
    m_info.reset();
    if (OnFinish) OnFinish(error, info);
}
