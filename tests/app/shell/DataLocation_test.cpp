// The data location: --data-dir (either spelling) wins over RECORY_DATA_DIR, neither leaves the
// system's; a folder that is not there is refused with its name, and a usable one becomes the
// place where the backup list and the log folder are looked for.
#include <QtTest>

#include "BackupListReader.h"
#include "DataLocation.h"
#include "LogFile.h"
#include "QtTestMain.h"

class DataLocationTest : public QObject {
    Q_OBJECT
private slots:
    void requestedFolder_data();
    void requestedFolder();
    void usedFolderBecomesTheDataLocation();
};

void DataLocationTest::requestedFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("expected");  // "-" for nothing
    QTest::newRow("option") << QStringList{"recory", "--data-dir", "/a"} << "" << "/a";
    QTest::newRow("option with =") << QStringList{"recory", "--data-dir=/b c"} << "" << "/b c";
    QTest::newRow("option wins over environment") << QStringList{"recory", "--data-dir", "/a"} << "/env" << "/a";
    QTest::newRow("environment") << QStringList{"recory"} << "/env" << "/env";
    QTest::newRow("last option counts") << QStringList{"recory", "--data-dir=/a", "--data-dir", "/z"} << "" << "/z";
    QTest::newRow("option without a value") << QStringList{"recory", "--data-dir"} << "" << "-";
    QTest::newRow("program name alone") << QStringList{"--data-dir=/x"} << "" << "-";
    QTest::newRow("neither") << QStringList{"recory", "--other"} << "" << "-";
}

void DataLocationTest::requestedFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    const auto requested = DataLocation::Requested(arguments, environment);
    QCOMPARE(requested.value_or(QStringLiteral("-")), expected);
}

void DataLocationTest::usedFolderBecomesTheDataLocation() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString error = DataLocation::Use(missing);
    QVERIFY(error.contains(missing));
    QVERIFY(DataLocation::Use(QString()).size() > 0);

    QVERIFY(DataLocation::Use(dir.path()).isEmpty());
    QCOMPARE(BackupListReader::SystemBackupFolder(), dir.path() + QStringLiteral("/MobileSync/Backup"));
    QCOMPARE(LogFile::FolderPath(), dir.path() + QStringLiteral("/Recory-IOS"));
}

RECORY_QTEST_GUILESS_MAIN(DataLocationTest)
#include "DataLocation_test.moc"
