// Backups through the device manager with a stand-in for the backup tool: a script written
// here that prints what the tool prints, writes a backup folder and exits as told.
#include "CHandles.h"
#include "DeviceManageDevice.h"
#include "EngineLog.h"
#include "FakeDeviceBackend.h"
#include "LocalizedText.h"
#include "QtTestMain.h"
#include "TestWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Drives whole backup runs through DeviceManageDevice, with a shell script in place of the real
// tool. Environment variables choose what the script prints, how it exits and where it leaves its
// arguments and process number. The manager reports to a BackUpReceiver, whose records the tests
// compare once its finished signal has come or a stop has returned. The variables belong to the
// whole process, so init resets some of them before each test, and a test sets its mode before it
// starts a run.
constexpr int kWaitMs = TestWaits::Ms();  // the fake tool ends at once

// One line per entry (a raw string would confuse the meta-object compiler).
const char* const kFakeTool =
    "#!/bin/bash\n"
    "# Stands in for idevicebackup2 1.3.0: \"-u UDID backup DIR\".\n"
    "[ -n \"$FAKE_ARGS_FILE\" ] && printf '%s\\n' \"$@\" > \"$FAKE_ARGS_FILE\"\n"
    "[ -n \"$FAKE_PID_FILE\" ] && echo $$ > \"$FAKE_PID_FILE.tmp\" && mv \"$FAKE_PID_FILE.tmp\" \"$FAKE_PID_FILE\"\n"
    "udid=\"$2\"; root=\"$4\"\n"
    "full=\"==================================================\"\n"
    "bar() { printf '\\r[%-50s] %3d%% Finished' \"${full:0:$(( $1 / 2 ))}\" \"$1\"; }\n"
    "echo \"Backup directory is \\\"$root\\\"\"\n"
    "echo \"Started \\\"com.apple.mobilebackup2\\\" service on port 49380.\"\n"
    "echo \"Negotiated Protocol Version 2.1\"\n"
    "echo \"Starting backup...\"\n"
    "echo \"Backup will be unencrypted.\"\n"
    "echo \"Receiving files\"\n"
    "case \"$FAKE_BACKUP_MODE\" in\n"
    "success)\n"
    "  mkdir -p \"$root/$udid\" && cp \"$FAKE_INFO_PLIST\" \"$root/$udid/Info.plist\"\n"
    "  bar 10; bar 45; bar 100; echo\n"
    "  echo \"Received 312 files from device.\"\n"
    "  echo \"Backup Successful.\" ;;\n"
    "failed) bar 12; echo; echo \"Backup Failed (Error Code -4).\" ;;\n"
    "aborted) bar 8; echo; echo \"Backup Aborted.\" ;;\n"
    "silent) ;;\n"
    "hang) bar 5; echo; while true; do sleep 0.1; done ;;\n"
    "errorhang) bar 20; echo; echo \"ERROR: Could not receive from mobilebackup2 (-4)\"; while true; do sleep 0.1; done ;;\n"
    "esac\n"
    "exit \"${FAKE_BACKUP_EXIT:-0}\"\n";

// Keeps what the manager reports, in the order it arrives, and turns the end of a run into a
// signal that QSignalSpy can wait for.
class BackUpReceiver : public QObject, public BackUpDelegate {
    Q_OBJECT
public:
    void BackUpProgress(int percent) override {
        progress.push_back(percent);
        // Once false, the flag stays false, so a single call from another thread is still visible
        // when the test checks it at the end.
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void BackUpFinish(const std::string& error, const std::shared_ptr<DeviceInfo>& info) override {
        errors.push_back(error);
        finishedInfo = info;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        // The records above are filled in before the signal goes out, so a test woken by it finds
        // them complete.
        emit finished();
        // The callback is taken out of the member before it runs. It may start another backup, and
        // the finish of that one must find onFinish empty, or each run would start the next
        // without end.
        if (onFinish) std::exchange(onFinish, nullptr)();
    }
    std::function<void()> onFinish;  // run once, from inside the first BackUpFinish
    std::vector<int> progress;
    std::vector<std::string> errors;
    std::shared_ptr<DeviceInfo> finishedInfo;
    bool onMainThread = true;
signals:
    void finished();
};

std::shared_ptr<DeviceInfo> PhoneRecord(const std::string& udid) {
    auto info = std::make_shared<DeviceInfo>();
    info->SaveDeviceInfo("Test phone", udid, "SERIAL", "iPhone14,2", udid, "17.1");
    return info;
}

// Writes the Info.plist that the script copies into the backup folder in its success mode. The
// version in it is the one the success row later expects in BackUpVersion.
void WriteInfoPlist(const QString& path) {
    PlistPtr dict(plist_new_dict());
    // The dictionary takes over the new nodes and frees them with itself, so they must not be
    // freed separately.
    plist_dict_set_item(dict.get(), "Product Version", plist_new_string("17.1"));
    plist_dict_set_item(dict.get(), "Last Backup Date", plist_new_date(700000000, 0));
    char* xml = nullptr;
    uint32_t size = 0;
    plist_to_xml(dict.get(), &xml, &size);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml, size);
    plist_to_xml_free(xml);
}

// Signal 0 delivers nothing and only asks whether the process exists. A child that has exited but
// has not been waited for still counts as existing, so false for a child of ours means that it was
// also reaped.
bool ProcessAlive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

}  // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class BackUpRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        SetEngineLogSink([](std::string_view) {});
        QVERIFY(m_dir.isValid());
        // The application name becomes a folder under the cache location, which gives the path
        // cache/recory-test/backup that outcomes compares with HomeBackUpPath.
        QCoreApplication::setApplicationName(QStringLiteral("recory-test"));
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
        m_tool = m_dir.filePath(QStringLiteral("bin/idevicebackup2"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("bin"))));
        QFile tool(m_tool);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(kFakeTool);
        // Closing writes out the buffered text and gives up the write handle; the system can
        // refuse to run a file that is still open for writing.
        tool.close();
        QVERIFY(tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        m_infoPlist = m_dir.filePath(QStringLiteral("Info.plist"));
        WriteInfoPlist(m_infoPlist);
        qputenv("FAKE_INFO_PLIST", m_infoPlist.toUtf8());
    }
    void init() {
        // Set again before each test and each data row, because the row without a tool points this
        // variable at a path that does not exist.
        qputenv("RECORY_IDEVICEBACKUP2", m_tool.toUtf8());
        qunsetenv("FAKE_PID_FILE");
        // The script writes this file at launch, so with the old one removed its presence shows
        // that the current row really ran the tool.
        QFile::remove(ArgsFile());
        qputenv("FAKE_ARGS_FILE", ArgsFile().toUtf8());
    }

    void outcomes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("udid");
        QTest::addColumn<bool>("toolPresent");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<std::vector<int>>("progress");
        const QString udid = QStringLiteral("00008101-000A1B2C3D4E5F60");
        // The list begins with the 0 sent during StartBackUp and a 1 that follows later; the
        // script's own 10, 45 and 100 come after them.
        QTest::newRow("success") << "success" << 0 << udid << true << true << std::vector<int>{0, 1, 10, 45, 100};
        // The output alone does not make a success: the script prints the same text as in the row
        // above, but exit code 1 turns the run into a failure.
        QTest::newRow("success text but non-zero exit") << "success" << 1 << udid << true << false
                                                        << std::vector<int>{0, 1, 10, 45, 100};
        // The reverse case: the exit code is 0, and the failure has to be recognised from the
        // printed line.
        QTest::newRow("failed with error code, exit 0") << "failed" << 0 << udid << true << false
                                                        << std::vector<int>{0, 1, 12};
        QTest::newRow("failed with error code, exit 4") << "failed" << 4 << udid << true << false
                                                        << std::vector<int>{0, 1, 12};
        QTest::newRow("aborted") << "aborted" << 0 << udid << true << false << std::vector<int>{0, 1, 8};
        // Where no percentage comes from the tool, the expected list ends in a second 1. The same
        // holds for the two rows below, in which the script does not run at all.
        QTest::newRow("no progress at all") << "silent" << 0 << udid << true << false << std::vector<int>{0, 1, 1};
        QTest::newRow("tool missing") << "success" << 0 << udid << false << false << std::vector<int>{0, 1, 1};
        // With this text as a folder name, the backup path would climb out of the backup folder.
        // The run must fail without a launch, which the missing arguments file confirms.
        QTest::newRow("identifier that is not an ID") << "success" << 0 << "../../escape" << true << false
                                                      << std::vector<int>{0, 1, 1};
    }
    void outcomes() {
        QFETCH(QString, mode);
        QFETCH(int, exitCode);
        QFETCH(QString, udid);
        QFETCH(bool, toolPresent);
        QFETCH(bool, succeeds);
        QFETCH(std::vector<int>, progress);
        qputenv("FAKE_BACKUP_MODE", mode.toUtf8());
        qputenv("FAKE_BACKUP_EXIT", QByteArray::number(exitCode));
        if (!toolPresent) qputenv("RECORY_IDEVICEBACKUP2", m_dir.filePath(QStringLiteral("bin/absent")).toUtf8());

        DeviceManageDevice manager{std::make_unique<FakeDeviceBackend>()};
        BackUpReceiver receiver;
        manager.setBackUpdelegate(&receiver);
        QSignalSpy finished(&receiver, &BackUpReceiver::finished);
        auto info = PhoneRecord(udid.toStdString());
        // The start is accepted in all rows, even without a tool or with a bad identifier; those
        // failures are told later through BackUpFinish.
        QVERIFY(manager.StartBackUp(info));
        QCOMPARE(receiver.progress, std::vector<int>{0});  // the rest comes after StartBackUp returned
        // The wait counts only signals that arrive after it begins, so it also shows that the
        // finish was not delivered from within StartBackUp.
        QVERIFY(finished.wait(kWaitMs));

        QCOMPARE(receiver.errors.size(), size_t(1));
        QCOMPARE(receiver.finishedInfo, info);
        QVERIFY(receiver.onMainThread);
        QCOMPARE(receiver.progress, progress);
        const QString home = m_dir.filePath(QStringLiteral("cache/recory-test/backup"));
        QCOMPARE(DeviceManageDevice::HomeBackUpPath(), home);
        if (succeeds) {
            QCOMPARE(receiver.errors.front(), std::string());
            QVERIFY(info->isAnalysisBackup);
            QCOMPARE(QString::fromStdString(info->BackUpPath), home + QLatin1Char('/') + udid);
            QCOMPARE(info->BackUpVersion, std::string("17.1"));
            QFile args(ArgsFile());
            QVERIFY(args.open(QIODevice::ReadOnly));
            // The script prints one argument per line, so skipping empty parts drops the piece
            // after the last line end and leaves exactly the four arguments.
            QCOMPARE(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                     (QStringList{QStringLiteral("-u"), udid, QStringLiteral("backup"), home}));
        } else {
            QCOMPARE(receiver.errors.front(), LocalizedText("BackUpFailureTitle"));
            QVERIFY(!receiver.errors.front().empty());
            QVERIFY(!info->isAnalysisBackup);
        }
        if (udid.contains(QLatin1Char('/'))) QVERIFY(!QFile::exists(ArgsFile()));  // never launched
        QVERIFY(!manager.isRunIDeviceBackUp());  // the run is over, whatever its outcome
    }

    // A tool that reports an error and keeps running: the failure is told at once and our child
    // is ended, so the user is not left on the progress page.
    void errorLineEndsTheRunAtOnce() {
        qputenv("FAKE_BACKUP_MODE", "errorhang");
        qputenv("FAKE_BACKUP_EXIT", "0");
        const QString pidFile = m_dir.filePath(QStringLiteral("errorhang.pid"));
        // A process number left in this file by an earlier run would make the check below look at
        // the wrong process.
        QFile::remove(pidFile);
        qputenv("FAKE_PID_FILE", pidFile.toUtf8());
        DeviceManageDevice manager{std::make_unique<FakeDeviceBackend>()};
        BackUpReceiver receiver;
        manager.setBackUpdelegate(&receiver);
        QSignalSpy finished(&receiver, &BackUpReceiver::finished);
        QVERIFY(manager.StartBackUp(PhoneRecord("00008030-0006")));
        // In this mode the script loops for good after its error line, so the finish can only come
        // from the manager reacting to that line and not from an exit.
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(receiver.errors, std::vector<std::string>{LocalizedText("BackUpFailureTitle")});
        QCOMPARE(receiver.progress, (std::vector<int>{0, 1, 20}));
        // The script stores its process number before it prints anything, so the file is in place
        // by the time the error line has been seen.
        const qint64 pid = ReadPid(pidFile);
        QVERIFY(pid > 0);
        QVERIFY(!ProcessAlive(pid));  // ended and waited for
        QVERIFY(!manager.isRunIDeviceBackUp());
    }

    void oneBackupAtATimeAndCancelEndsOnlyOurChild() {
        qputenv("FAKE_BACKUP_MODE", "hang");
        qputenv("FAKE_BACKUP_EXIT", "0");
        // A decoy of the same name, not started by the device manager.
        const QString decoyPidFile = m_dir.filePath(QStringLiteral("decoy.pid"));
        QProcess decoy;
        // The copy is taken after the mode was set above, so the decoy hangs as well and is still
        // running when the manager's own child is stopped.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FAKE_PID_FILE"), decoyPidFile);
        // Without this the decoy would write its arguments into the file meant for the manager's
        // child.
        environment.remove(QStringLiteral("FAKE_ARGS_FILE"));
        decoy.setProcessEnvironment(environment);
        decoy.start(m_tool, {QStringLiteral("-u"), QStringLiteral("decoy"), QStringLiteral("backup"),
                             m_dir.filePath(QStringLiteral("decoy"))});
        QVERIFY(decoy.waitForStarted(kWaitMs));

        const QString ourPidFile = m_dir.filePath(QStringLiteral("ours.pid"));
        qputenv("FAKE_PID_FILE", ourPidFile.toUtf8());
        DeviceManageDevice manager{std::make_unique<FakeDeviceBackend>()};
        BackUpReceiver receiver;
        manager.setBackUpdelegate(&receiver);
        auto info = PhoneRecord("00008030-0001");
        QVERIFY(manager.StartBackUp(info));
        // Calling back() is valid here because StartBackUp has already delivered the 0. The 5
        // shows that output is flowing, and the file shows that the process number can be read.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.progress.back() == 5 && QFile::exists(ourPidFile), kWaitMs);
        // The script writes its number to a temporary name and then renames it, so a file that
        // exists already holds the whole number.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(decoyPidFile), kWaitMs);

        QVERIFY(manager.isRunIDeviceBackUp());
        // The refusal must not disturb the run in progress: the two checks below show no extra
        // progress value and no finish message.
        QVERIFY(!manager.StartBackUp(PhoneRecord("00008030-0002")));  // refused, nothing sent
        QCOMPARE(receiver.progress, (std::vector<int>{0, 1, 5}));
        QVERIFY(receiver.errors.empty());

        const qint64 ourPid = ReadPid(ourPidFile);
        const qint64 decoyPid = ReadPid(decoyPidFile);
        QVERIFY(ourPid > 0 && decoyPid > 0 && ourPid != decoyPid);
        manager.StopIDeviceBackUp();
        // There is no wait before this check: StopIDeviceBackUp itself delivers the finish
        // message, and a stopped backup is told with the same text as a failed one.
        QCOMPARE(receiver.errors, std::vector<std::string>{LocalizedText("BackUpFailureTitle")});
        QCOMPARE(receiver.finishedInfo, info);
        QVERIFY(!ProcessAlive(ourPid));  // ended and waited for
        QVERIFY(!manager.isRunIDeviceBackUp());
        QVERIFY(ProcessAlive(decoyPid));
        QCOMPARE(decoy.state(), QProcess::Running);

        // The decoy loops until it is killed; waiting for it afterwards collects the ended
        // process.
        decoy.kill();
        decoy.waitForFinished();
        QVERIFY(manager.StartBackUp(PhoneRecord("00008030-0003")));  // free again
        // Stopping a run this early still produces its own finish message, which is the second one
        // counted below.
        manager.StopIDeviceBackUp();  // before the tool was even launched
        QCOMPARE(receiver.errors.size(), size_t(2));
    }

    // The progress page may start the next backup from inside BackUpFinish, while the ended
    // child's object is still delivering its signals.
    void nextBackupStartedFromTheFinishMessage() {
        qputenv("FAKE_BACKUP_MODE", "failed");
        qputenv("FAKE_BACKUP_EXIT", "4");
        DeviceManageDevice manager{std::make_unique<FakeDeviceBackend>()};
        BackUpReceiver receiver;
        manager.setBackUpdelegate(&receiver);
        bool restarted = false;
        // Both variables are captured by reference and used while the event loop runs further
        // down, so they have to live until the second finish has arrived.
        receiver.onFinish = [&] { restarted = manager.StartBackUp(PhoneRecord("00008030-0005")); };
        QSignalSpy finished(&receiver, &BackUpReceiver::finished);
        QVERIFY(manager.StartBackUp(PhoneRecord("00008030-0004")));
        // The first finish belongs to the run started here and the second to the one started from
        // the callback. That the second arrives shows that the cleanup of the first child did not
        // take the new run with it.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2, kWaitMs);
        QVERIFY(restarted);
        QCOMPARE(receiver.finishedInfo->getIdentifyNumber(), std::string("00008030-0005"));
    }

private:
    QString ArgsFile() const { return m_dir.filePath(QStringLiteral("args.txt")); }
    // Gives -1 if the file cannot be opened and 0 if its text is not a number, so callers check
    // for a value above zero. Trimming removes the line end that echo adds.
    static qint64 ReadPid(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return -1;
        return file.readAll().trimmed().toLongLong();
    }

    // Holds the script, the plist, the process number files and the cache folder; the directory is
    // deleted together with the test object.
    QTemporaryDir m_dir;
    QString m_tool;
    QString m_infoPlist;
};

RECORY_QTEST_GUILESS_MAIN(BackUpRunnerTest)
#include "BackUpRunner_test.moc"
