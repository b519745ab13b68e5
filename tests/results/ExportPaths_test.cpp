// The one file-name sanitiser and the never-overwrite rule: hostile names from backup data stay
// one component inside the chosen folder, show as they are named (no reordering marks) and keep
// their extension, existing names get a number at a constant cost each, and nothing in the way
// (a file, a link) is followed or replaced; a saved file of a backup is read only inside it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "BackupFileDevice.h"
#include "ExportPaths.h"
#include "PipeWatchdog.h"
#include "QtTestMain.h"
#include "SaveRun.h"

namespace {
// Makes a new file as a save does and closes it; answers its shown path, empty when none was made.
QString MakeFile(const SaveFolder& folder, const QString& name, NameNumbering& numbering) {
    const SaveFolder::NewFile made = folder.CreateFile(name, numbering);
    if (made.descriptor < 0) return {};
    ::close(made.descriptor);
    return folder.PathOf(made.name);
}
}  // namespace

class ExportPathsTest : public QObject {
    Q_OBJECT
private slots:
    void safeFileName_data();
    void safeFileName();
    void hostileNamesStayInsideTheFolder();
    void existingNamesGetANumber();
    void repeatedNamesCostAConstantEach();
    void linksInTheWayAreNotFollowed();
    void saveRunCountsEveryFailure();
    void savedFilesAreReadOnlyInsideTheBackup();
};

void ExportPathsTest::safeFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Anna Smith.csv" << "Anna Smith.csv";
    QTest::newRow("slash") << "a/b.txt" << "a_b.txt";
    QTest::newRow("backslash") << "a\\b.txt" << "a_b.txt";
    QTest::newRow("climbing") << "../../etc/passwd" << "_.._etc_passwd";
    QTest::newRow("dot dot") << ".." << "_";
    QTest::newRow("hidden") << ".profile" << "profile";
    QTest::newRow("control characters") << QString("line\nbreak\ttab\x01.txt") << "line_break_tab_.txt";
    QTest::newRow("reserved device name") << "CON.txt" << "_CON.txt";
    QTest::newRow("reserved, any case") << "lpt1" << "_lpt1";
    QTest::newRow("trailing dots and blanks") << "name. . " << "name";
    QTest::newRow("empty") << "" << "_";
    QTest::newRow("only separators") << "/" << "_";
    QTest::newRow("right-to-left override") << QString::fromUtf8("photo\u202Egpj.exe") << "photogpj.exe";
    QTest::newRow("every reordering mark")
        << QString::fromUtf8("\u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069h\u200Ei\u200Fj\u061Ck.txt")
        << "abcdefghijk.txt";
    QTest::newRow("only marks") << QString::fromUtf8("\u202E\u2066") << "_";
    QTest::newRow("a dot for a name keeps the extension") << "..csv" << "_.csv";
    QTest::newRow("two dots for a name") << "...csv" << "_.csv";
    QTest::newRow("a blank for a name") << " .csv" << "_.csv";
    QTest::newRow("a mark for a name") << QString::fromUtf8("\u202E.csv") << "_.csv";
    QTest::newRow("keeps inner dots") << "Mr. Smith..jpg" << "Mr. Smith..jpg";
    QTest::newRow("keeps other scripts") << QString::fromUtf8("微信 聊天 😀.csv") << QString::fromUtf8("微信 聊天 😀.csv");
}

void ExportPathsTest::safeFileName() {
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(ExportPaths::SafeFileName(name), safe);
}

void ExportPathsTest::hostileNamesStayInsideTheFolder() {
    QTemporaryDir root;
    const QString inner = root.filePath("chosen");
    QVERIFY(QDir().mkdir(inner));
    const QString longStem = QString(300, QChar(u'名'));  // 900 bytes of UTF-8
    const QString names[] = {"../evil.txt", "..\\evil2.txt", "/etc/x", "..", ".", "sub/../../up", QString::fromLatin1("nul\0l", 5),
                             "\x1b[31mred", longStem + ".jpg", QString(400, u'a')};
    const SaveFolder folder = SaveFolder::OpenChosen(inner);
    NameNumbering numbering;
    for (const QString& name : names) {
        const QString path = MakeFile(folder, name, numbering);
        QVERIFY2(!path.isEmpty(), qPrintable(name.left(40)));
        const QFileInfo info(path);
        QCOMPARE(info.absoluteDir().absolutePath(), QDir(inner).absolutePath());
        QVERIFY(info.fileName().toUtf8().size() <= ExportPaths::kMaxNameBytes);
        QVERIFY(!info.fileName().startsWith(u'.'));
        QVERIFY(info.isFile());
    }
    QCOMPARE(QFileInfo(QDir(inner).filePath(ExportPaths::SafeFileName(longStem + ".jpg"))).suffix(), QString("jpg"));
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"chosen"});
    QCOMPARE(QDir(inner).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(names)));
}

void ExportPathsTest::existingNamesGetANumber() {
    QTemporaryDir root;
    const SaveFolder folder = SaveFolder::OpenChosen(root.path());
    for (const QString expected : {"Messages.csv", "Messages (2).csv", "Messages (3).csv"}) {
        NameNumbering numbering;  // a save of its own each time: the names are found taken
        QCOMPARE(QFileInfo(MakeFile(folder, "Messages.csv", numbering)).fileName(), expected);
    }
    for (const QString expected : {"Photos", "Photos (2)"}) {
        NameNumbering numbering;
        const SaveFolder made = folder.MakeFolder("Photos", numbering);
        QVERIFY(made.IsOpen());
        QCOMPARE(QFileInfo(made.Path()).fileName(), expected);
    }
    QCOMPARE(ExportPaths::NumberedName("archive.tar.gz", 4), QString("archive.tar (4).gz"));
    QCOMPARE(ExportPaths::NumberedName("README", 2), QString("README (2)"));
    const QString longName = QString(255, u'x');
    QVERIFY(ExportPaths::NumberedName(longName, 12).toUtf8().size() <= ExportPaths::kMaxNameBytes);
    QVERIFY(ExportPaths::NumberedName(longName, 12).endsWith(" (12)"));
}

// Thousands of chats of one name (and names that only case or normalisation tells apart, which
// some file systems take for one) each get a new file, and the names tried grow with the items,
// not with their square: each item tries a few names, whatever came before it. Before, the n-th
// item of a name tried n names. A folder that already holds numbered names is passed once.
void ExportPathsTest::repeatedNamesCostAConstantEach() {
    constexpr int kItems = 3000;
    struct Case {
        const char* what;
        QStringList names;  // taken in turn
        int existing;       // numbered files of the first name there before the save
    };
    const Case cases[] = {
        {"one name", {"chat.csv"}, 0},
        {"one name, after an earlier save", {"chat.csv"}, 500},
        {"names that differ in case and normalisation",
         {"Chat é.csv", "chat é.csv", QString::fromUtf8("CHAT e\u0301.csv")}, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        for (int n = 1; n <= c.existing; ++n) {
            QFile before(QDir(out.path()).filePath(ExportPaths::NumberedName(c.names.front(), n)));
            QVERIFY(before.open(QIODevice::WriteOnly));
        }
        SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr);
        for (int i = 0; i < kItems; ++i) QVERIFY2(run.CreateFile(run.Folder(), c.names[i % c.names.size()]), c.what);
        for (int i = 0; i < 10; ++i) QVERIFY2(run.MakeFolder(run.Folder(), "Photos").IsOpen(), c.what);
        QCOMPARE(run.Failures(), 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), qsizetype(kItems + c.existing));
        QVERIFY2(run.NameTries() <= 2 * (kItems + 10) + c.existing,
                 qPrintable(QStringLiteral("%1: %2 names tried for %3 items").arg(c.what).arg(run.NameTries()).arg(kItems)));
    }
}

void ExportPathsTest::linksInTheWayAreNotFollowed() {
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("victim.txt");
    QVERIFY(QFile::link(target, root.filePath("notes.txt")));  // dangling link to a file outside
    NameNumbering numbering;
    const QString path = MakeFile(SaveFolder::OpenChosen(root.path()), "notes.txt", numbering);
    QCOMPARE(QFileInfo(path).fileName(), QString("notes (2).txt"));
    QVERIFY(!QFile::exists(target));
}

void ExportPathsTest::saveRunCountsEveryFailure() {
    QTemporaryDir root;
    const QString plain = root.filePath("plain");
    QFile blocker(plain);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SaveRun run(SaveFolder::OpenChosen(root.path()), nullptr);
    const SaveFolder notAFolder = SaveFolder::OpenChosen(plain);
    QVERIFY(!run.MakeFolder(notAFolder, "sub").IsOpen());        // folder not creatable
    QVERIFY(!run.CreateFile(notAFolder, "a.csv"));               // file not creatable
    const BackupFilePath missing = BackupFileDevice::FromText(root.filePath("missing"), root.path());
    QVERIFY(!run.CopyFile(missing, run.Folder(), "copy.bin"));  // source unreadable
    QVERIFY(run.CopyFile(BackupFileDevice::FromText(plain, root.path()), run.Folder(), "copy.bin"));
    QCOMPARE(run.Failures(), 3);
    QCOMPARE(run.FirstFailure(), QDir(plain).filePath("sub"));
    QVERIFY(!run.isStopSave());
}

// A file of the backup is copied only when it is a regular file inside the backup folder: a link
// out of it and a named pipe are failures, counted at once, and nothing of them is written.
void ExportPathsTest::savedFilesAreReadOnlyInsideTheBackup() {
    QTemporaryDir backup, elsewhere, out;
    QFile secret(elsewhere.filePath("secret.jpg"));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("outside the backup") > 0);
    secret.close();
    QFile inside(backup.filePath("inside"));
    QVERIFY(inside.open(QIODevice::WriteOnly) && inside.write("inside the backup") > 0);
    inside.close();
    QVERIFY(QFile::link(secret.fileName(), backup.filePath("link")));
    PipeWatchdog watchdog;
    QVERIFY(watchdog.Make(QFile::encodeName(backup.filePath("pipe")).toStdString()));
    SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr);
    const struct {
        const char* name;
        bool copied;
    } cases[] = {{"inside", true}, {"link", false}, {"pipe", false}};
    for (const auto& c : cases) {
        const BackupFilePath source = BackupFileDevice::FromText(backup.filePath(c.name), backup.path());
        QVERIFY2(run.CopyFile(source, run.Folder(), QString::fromLatin1(c.name)) == c.copied, c.name);
    }
    QVERIFY2(!watchdog.Finish(), "the save waited on the named pipe");
    QCOMPARE(run.Failures(), 2);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"inside"});
}

RECORY_QTEST_MAIN(ExportPathsTest)
#include "ExportPaths_test.moc"
