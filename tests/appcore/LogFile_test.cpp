// Log redirection, run in child processes: the standard streams land in the launch's file, a
// file of the same second is replaced, non-ASCII folders work, and a failed redirection leaves
// the streams working and touches nothing that is not a regular file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "LogFile.h"
#include "TestWaits.h"

namespace {
const QDateTime kLaunch(QDate(2024, 12, 30), QTime(10, 0, 5));

// In the child: redirect into the folder given by the environment, then write to both streams.
int RunChild() {
    const QString path = LogFile::RedirectInto(qEnvironmentVariable("LOG_CHILD_FOLDER"), kLaunch);
    std::printf("out-line\n");
    std::fprintf(stderr, "err-line\n");
    std::fflush(stdout);
    return path.isEmpty() ? 3 : 0;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class LogFileTest : public QObject {
    Q_OBJECT
private slots:
    void namesTheFileByCalendarYear();
    void redirectsTheStreams_data();
    void redirectsTheStreams();
};

void LogFileTest::namesTheFileByCalendarYear() {
    // 30 December 2024 lies in week 1 of 2025; the name keeps the calendar year.
    QCOMPARE(LogFile::FileName(kLaunch), QString("/CorvanIOS-2024-12-30 10:00:05.log"));
    QVERIFY(LogFile::FolderPath().endsWith("/Recory-IOS"));
}

void LogFileTest::redirectsTheStreams_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("before");  // what stands at the log path before: "", "file", "dir", "link"
    QTest::addColumn<bool>("redirected");
    QTest::newRow("new folder") << "Recory-IOS" << "" << true;
    QTest::newRow("same second replaces the file") << "Recory-IOS" << "file" << true;
    QTest::newRow("non-ASCII folder") << QString::fromUtf8("用户/Recory-IOS") << "" << true;
    QTest::newRow("a folder at the path stays") << "Recory-IOS" << "dir" << false;
    QTest::newRow("a link at the path is not followed") << "Recory-IOS" << "link" << false;
}

void LogFileTest::redirectsTheStreams() {
    QFETCH(QString, folder);
    QFETCH(QString, before);
    QFETCH(bool, redirected);
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(folder);
    const QString logPath = QDir::cleanPath(logFolder + LogFile::FileName(kLaunch));
    const QString victim = dir.filePath("victim.txt");
    QDir().mkpath(logFolder);
    if (before == "file") {
        QFile f(logPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier launch\n");
    }
    if (before == "dir") QVERIFY(QDir().mkpath(logPath));
    if (before == "link") {
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep\n");
        v.close();
        QVERIFY(QFile::link(victim, logPath));
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOG_CHILD_FOLDER", logFolder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(TestWaits::Ms()));
    const QByteArray seenOut = child.readAllStandardOutput();
    const QByteArray seenErr = child.readAllStandardError();
    QCOMPARE(child.exitCode(), redirected ? 0 : 3);

    if (redirected) {
        const QByteArray log = ReadAll(logPath);
        QVERIFY(log.contains("out-line\n"));
        QVERIFY(log.contains("err-line\n"));
        QVERIFY(!log.contains("earlier launch"));
        QVERIFY(!seenOut.contains("out-line"));
        QVERIFY(!seenErr.contains("err-line"));
    } else {
        QVERIFY(seenOut.contains("out-line"));  // the streams still work
        QVERIFY(seenErr.contains("err-line"));
    }
    if (before == "dir") QVERIFY(QFileInfo(logPath).isDir());
    if (before == "link") {
        QVERIFY(QFileInfo(logPath).isSymLink());
        QCOMPARE(ReadAll(victim), QByteArray("keep\n"));
    }
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("LOG_CHILD_FOLDER")) {
        QCoreApplication app(argc, argv);
        return RunChild();
    }
    QCoreApplication app(argc, argv);
    LogFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LogFile_test.moc"
