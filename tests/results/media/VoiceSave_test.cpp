// A SILK voice saved as MP3 is written by the converter into the file the save made: when the
// folder is swapped for a link to a folder of the backup while the converter runs, the MP3 lands
// in the moved folder, and a conversion that fails there removes only that file. The backup
// stays byte for byte what it was. Before, the converter was handed the file's path.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "BackupFileDevice.h"
#include "FolderTree.h"
#include "QtTestMain.h"
#include "SaveRun.h"
#include "VoiceSave.h"

class VoiceSaveTest : public QObject {
    Q_OBJECT
private slots:
    void aFolderSwappedWhileConvertingLeadsNothingIntoTheBackup();
};

void VoiceSaveTest::aFolderSwappedWhileConvertingLeadsNothingIntoTheBackup() {
    QTemporaryDir backup;
    const QString voice = backup.filePath("ab/ab5e7c1d92f04a6b8e3d0c7f21a94b6e5d8c3f01");
    QVERIFY(QDir().mkpath(backup.filePath("ab")));
    QFile stored(voice);
    QVERIFY(stored.open(QIODevice::WriteOnly) && stored.write(QByteArray("\x02#!SILK_V3") + QByteArray(40, '\x11')) > 0);
    stored.close();
    const auto backupBefore = FolderTree(backup.path());
    const struct {
        const char* what;
        bool converts;
    } cases[] = {{"a conversion", true}, {"a failing conversion", false}};
    for (const auto& c : cases) {
        QTemporaryDir out;
        SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr);
        const SaveFolder audio = run.MakeFolder(run.Folder(), "Audio");
        QVERIFY(audio.IsOpen());
        bool swapped = false;
        VoiceSave::SetSilkToMp3([&](const BackupFilePath&, int descriptor) {
            swapped = SwapForLink(out.filePath("Audio"), out.filePath("moved"), backup.filePath("ab"));
            return ::write(descriptor, "MP3", 3) == 3 && c.converts;
        });
        const QString saved = VoiceSave::Save(run, audio, "voice.aud", BackupFileDevice::FromText(voice, backup.path()));
        VoiceSave::SetSilkToMp3({});
        QVERIFY2(swapped, c.what);
        QVERIFY2(FolderTree(backup.path()) == backupBefore, c.what);
        QCOMPARE(saved.isEmpty(), !c.converts);
        QCOMPARE(run.Failures(), c.converts ? 0 : 1);
        QCOMPARE(QDir(out.filePath("moved")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 c.converts ? QStringList{"voice.mp3"} : QStringList());
    }
}

RECORY_QTEST_MAIN(VoiceSaveTest)
#include "VoiceSave_test.moc"
