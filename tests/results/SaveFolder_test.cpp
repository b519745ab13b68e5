// A save's destination is resolved once and held: a folder inside the backup being read is told
// apart from its neighbours however it is reached; entries made after a folder of the
// destination was swapped for a link to a folder of the backup land in the moved folder; and a
// copy that fails after such a swap removes the file it made, never the backup's file of that
// name. Every case leaves the backup byte for byte as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "BackupFileDevice.h"
#include "FileSizeLimit.h"
#include "FolderTree.h"
#include "HoleKeepingCopy.h"
#include "NSRecoryDataUpdateDelegate.h"
#include "QtTestMain.h"
#include "SaveFolder.h"
#include "SaveRun.h"

namespace {

constexpr qint64 kChunk = qint64(HoleKeepingCopy::kChunkBytes);
// A stored file's name in a backup, and the name a WhatsApp picture may carry in its record.
const QString kStoredName = QStringLiteral("ab5e7c1d92f04a6b8e3d0c7f21a94b6e5d8c3f01");

bool Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Calls `swap` once, at the first question about Stop after `when` holds; never stops.
class SwapWhile : public NSRecoryDataUpdateDelegate {
public:
    SwapWhile(std::function<bool()> when, std::function<bool()> swap) : m_when(std::move(when)), m_swap(std::move(swap)) {}
    bool isStopSave() override {
        if (!swapped && m_when()) swapped = m_swap();
        return false;
    }
    bool swapped = false;

private:
    std::function<bool()> m_when, m_swap;
};

}  // namespace

class SaveFolderTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void foldersInsideTheReadFoldersAreToldApart();
    void entriesMadeAfterASwapStayInTheDestination();
    void aCopyFailingAfterASwapRemovesOnlyItsOwnFile();

private:
    QString Backup(const QString& name = {}) const { return name.isEmpty() ? m_backup->path() : m_backup->filePath(name); }
    BackupFilePath Source(const QString& name) const { return BackupFileDevice::FromText(Backup(name), Backup()); }

    std::unique_ptr<QTemporaryDir> m_backup, m_out;
};

void SaveFolderTest::init() {
    m_backup = std::make_unique<QTemporaryDir>();
    m_out = std::make_unique<QTemporaryDir>();
    QVERIFY(Put(Backup("ab/" + kStoredName), "the backup's own file"));
    QVERIFY(Put(Backup("cd/cd0f3e2a4b5c6d7e8f9012345678901234567890"), QByteArray(3 * kChunk, 'p')));
    QVERIFY(Put(Backup("Manifest.db"), "manifest"));
}

// The chosen folder is compared by what it is, not by how its path is written.
void SaveFolderTest::foldersInsideTheReadFoldersAreToldApart() {
    const QString root = m_out->path();
    QVERIFY(QDir().mkpath(root + "/backup/ab") && QDir().mkpath(root + "/backup-2") && QDir().mkpath(root + "/work"));
    QVERIFY(QFile::link(root + "/backup/ab", root + "/into"));
    QVERIFY(QFile::link(root + "/backup", root + "/backup-link"));
    struct Case {
        const char* what;
        QString chosen;
        QString folder;
        bool inside;
    };
    const Case cases[] = {
        {"the folder itself", "/backup", "/backup", true},
        {"a folder below it", "/backup/ab", "/backup", true},
        {"a link to a folder below it", "/into", "/backup", true},
        {"a path climbing back into it", "/backup-2/../backup/ab", "/backup", true},
        {"below it, named through a link", "/backup/ab", "/backup-link", true},
        {"a neighbour whose name begins alike", "/backup-2", "/backup", false},
        {"the folder that holds it", "", "/backup", false},
        {"another folder", "/work", "/backup", false},
        {"a folder that does not exist", "/backup/missing", "/backup", false},
        {"no folder to compare with", "/backup", "/nothing", false},
    };
    for (const Case& c : cases)
        QVERIFY2(SaveFolder::OpenChosen(root + c.chosen).LiesInside(root + c.folder) == c.inside, c.what);
}

// Another process renames a folder of the destination and puts a link to a folder of the backup
// in its place; what the save makes in that folder afterwards lands in the moved folder. Before,
// each entry was made by its path, through the link, into the backup.
void SaveFolderTest::entriesMadeAfterASwapStayInTheDestination() {
    enum class Entry { kFolder, kFile, kCopy };
    struct Case {
        const char* what;
        bool swapChosen;  // the chosen folder itself, else a folder the save made in it
        Entry entry;
    };
    const Case cases[] = {
        {"a folder in the chosen folder", true, Entry::kFolder},
        {"a file in the chosen folder", true, Entry::kFile},
        {"a copy in the chosen folder", true, Entry::kCopy},
        {"a folder in a made folder", false, Entry::kFolder},
        {"a file in a made folder", false, Entry::kFile},
        {"a copy in a made folder", false, Entry::kCopy},
    };
    const auto backupBefore = FolderTree(Backup());
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QString chosen = out.filePath("chosen");
        QVERIFY(QDir().mkpath(chosen));
        SaveRun run(SaveFolder::OpenChosen(chosen), nullptr);
        const SaveFolder whatsApp = run.MakeFolder(run.Folder(), "WhatsApp");
        QVERIFY(whatsApp.IsOpen());
        const QString swapped = c.swapChosen ? chosen : chosen + "/WhatsApp";
        QVERIFY(SwapForLink(swapped, out.filePath("moved"), Backup("ab")));
        const SaveFolder& in = c.swapChosen ? run.Folder() : whatsApp;
        switch (c.entry) {
        case Entry::kFolder: QVERIFY2(run.MakeFolder(in, "Anna").IsOpen(), c.what); break;
        case Entry::kFile: {
            auto file = run.CreateFile(in, kStoredName);
            QVERIFY2(file && file->Write("Anna's chat") && file->Close(), c.what);
            break;
        }
        case Entry::kCopy: QVERIFY2(run.CopyFile(Source("cd/cd0f3e2a4b5c6d7e8f9012345678901234567890"), in, kStoredName), c.what); break;
        }
        QCOMPARE(run.Failures(), 0);
        QVERIFY2(FolderTree(Backup()) == backupBefore, c.what);
        const QString made = c.entry == Entry::kFolder ? QStringLiteral("Anna") : kStoredName;
        QVERIFY2(QFileInfo::exists(out.filePath("moved/" + made)), c.what);
    }
}

// A WhatsApp picture whose stored name is that of a file of the backup is being copied; while it
// runs, another process swaps what the copy writes; then the disk takes no more. The copy removes
// its own partial file and nothing else: not the backup's file of that name, not what was put
// in its place. Before, the removal went by path: through a swapped folder it took the backup's
// file, and it took whatever stood under the name.
void SaveFolderTest::aCopyFailingAfterASwapRemovesOnlyItsOwnFile() {
    struct Case {
        const char* what;
        bool swapFolder;  // the picture folder for a link to the backup's folder; else the file
        std::map<QString, QByteArray> left;  // what the destination holds afterwards (links by their mark)
    };
    const QByteArray link = "-> ";
    const Case cases[] = {
        {"the folder swapped for a link to the backup's folder", true, {{"Photos", link}, {"moved", "<folder>"}}},
        {"the file moved away and another put in its place", false,
         {{"Photos", "<folder>"}, {"Photos/" + kStoredName, "the user's file"}, {"moved", QByteArray(kChunk, 'p')}}},
    };
    const auto backupBefore = FolderTree(Backup());
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QString pictures = out.filePath("Photos"), file = pictures + "/" + kStoredName;
        SwapWhile swapper([&] { return QFileInfo(file).size() > 0; }, [&] {
            if (c.swapFolder) return SwapForLink(pictures, out.filePath("moved"), Backup("ab"));
            return QDir().rename(file, out.filePath("moved")) && Put(file, "the user's file");
        });
        SaveRun run(SaveFolder::OpenChosen(out.path()), &swapper, [](const SaveFolder&) { return std::nullopt; });
        const SaveFolder photos = run.MakeFolder(run.Folder(), "Photos");
        QVERIFY(photos.IsOpen());
        {
            const FileSizeLimit full(kChunk);
            QVERIFY(full.Holds());
            QVERIFY2(!run.CopyFile(Source("cd/cd0f3e2a4b5c6d7e8f9012345678901234567890"), photos, kStoredName), c.what);
        }
        QVERIFY2(swapper.swapped, c.what);
        QCOMPARE(run.Failures(), 1);
        QVERIFY2(FolderTree(Backup()) == backupBefore, c.what);
        std::map<QString, QByteArray> left = FolderTree(out.path());
        for (auto& [name, what] : left)
            if (what.startsWith(link)) what = link;
        QVERIFY2(left == c.left, c.what);
    }
}

RECORY_QTEST_MAIN(SaveFolderTest)
#include "SaveFolder_test.moc"
