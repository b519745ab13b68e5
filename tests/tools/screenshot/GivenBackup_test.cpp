// The screenshot tool shown a backup (--backup FOLDER), in either layout: the pages that show
// scan results show that backup's records. Its one photo (a picture of one colour) fills the
// picture preview and is among the thumbnails; its one video sizes the video window as the
// video is; its voice memo is loaded in the audio preview, which then differs from the sample's;
// its WeChat chat shows its picture (of another colour). A folder that holds no backup is refused
// with a message. Each run of the tool is bounded by the limits the program grants what its page
// waits for (the scan, a picture's helper, a player's helper) and a margin, and a row of a test
// runs it once (the voice memo's twice), so a row's own time is larger than what it waits for.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "BackupBuilder.h"
#include "HelperPictures.h"
#include "HelperPlayer.h"
#include "JpegWriter.h"
#include "MD5_CTX.h"
#include "QueryGuard.h"
#include "QtTestMain.h"
#include "QuickTimeWriter.h"
#include "RgbImage.h"
#include "SampleBackup.h"
#include "SampleDocuments.h"
#include "TestWaits.h"
#include "WeChatStores.h"

namespace {

constexpr Rgb kPhoto{214, 40, 170};
constexpr Rgb kChatPicture{30, 170, 200};
constexpr QSize kVideo(400, 300);
// A run of the tool: its scan of the backup, then what the page waits for.
constexpr int kPictureRunMs = TestWaits::Ms(kBaseTime + HelperPictures::kStepLimits.wall);
constexpr int kMediumRunMs = TestWaits::Ms(kBaseTime + HelperPlayer::kStallLimits.wall);

const std::pair<SampleLayout, const char*> kLayouts[] = {{SampleLayout::ManifestDb, "Manifest.db"},
                                                         {SampleLayout::Mbdb, "Manifest.mbdb"}};

QColor Colour(Rgb c) { return QColor(c.r, c.g, c.b); }

std::string Solid(int width, int height, Rgb colour) { return EncodeJpeg(RgbImage(width, height, colour)); }

// One photo, one video, one voice memo and a WeChat account with one chat holding a picture.
FixtureResult WriteBackup(const std::filesystem::path& folder, SampleLayout layout) {
    const BackupTimes t{1700000000, 1700000000, 1700000000};
    BackupBuilder builder;
    builder.SetDevice(SampleDevice(layout))
        .AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", Solid(320, 240, kPhoto), t)
        .AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.MOV",
                 EncodeJpegMovie({Solid(kVideo.width(), kVideo.height(), {90, 90, 200}),
                                  Solid(kVideo.width(), kVideo.height(), {90, 200, 90})},
                                 kVideo.width(), kVideo.height(), 1),
                 t)
        .AddFile("MediaDomain", "Library/Recordings/20231114 221320.m4a",
                 EncodeSoundMovie(MakeTune(8000, 7.0), 8000), t);
    const std::string owner = "wxid_given01", partner = "wxid_friend02";
    const std::string account = "Documents/" + Md5Hex(owner) + "/";
    const std::filesystem::path store = folder.parent_path() / (folder.filename().string() + "-mm.sqlite");
    if (auto r = wxdb::WriteMessageStore(
            store, {{partner, {{7, 1, 1700000000, 3, 1, "<msg><img length=\"900\" /></msg>"}}}});
        !r)
        return r;
    const std::string picture = account + "Img/" + Md5Hex(partner) + "/7";
    builder.AddFileFromDisk("AppDomain-com.tencent.xin", account + "DB/MM.sqlite", store)
        .AddFile("AppDomain-com.tencent.xin", account + "mmsetting.archive",
                 wxdb::SettingsArchive({owner, "Given", "given", ""}))
        .AddFile("AppDomain-com.tencent.xin", picture + ".pic", Solid(320, 240, kChatPicture), t)
        .AddFile("AppDomain-com.tencent.xin", picture + ".pic_thum", Solid(120, 90, kChatPicture), t);
    const FixtureResult written = layout == SampleLayout::Mbdb ? builder.WriteMbdbBackup(folder)
                                                               : builder.WriteManifestDbBackup(folder);
    std::filesystem::remove(store);
    return written;
}

struct Run {
    int exitCode = -1;
    QByteArray errors;
    QImage picture;
};

// The tool's picture of `page`, of the named backup (none: the sample), the run ended past
// `bound` ms. With RECORY_TEST_SHOTS=DIR the picture is also kept there, named after the page and
// `what`.
Run Screenshot(const QTemporaryDir& scratch, const QString& page, const QString& backup, int bound,
               const QString& what = {}) {
    QStringList arguments{QStringLiteral("--page"), page, QStringLiteral("--out"),
                          scratch.filePath(QStringLiteral("shot.png"))};
    if (!backup.isEmpty()) arguments << QStringLiteral("--backup") << backup;
    QProcess tool;
    tool.start(QStringLiteral(RECORY_SCREENSHOT), arguments);
    Run run;
    if (!tool.waitForFinished(bound)) {
        tool.kill();
        tool.waitForFinished();
        run.errors = "no end within the program's limits";
        return run;
    }
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.errors = tool.readAllStandardError();
    run.picture.load(scratch.filePath(QStringLiteral("shot.png")));
    if (const QString shots = qEnvironmentVariable("RECORY_TEST_SHOTS"); !shots.isEmpty())
        run.picture.save(QStringLiteral("%1/%2-%3.png").arg(shots, page, what));
    QFile::remove(scratch.filePath(QStringLiteral("shot.png")));
    return run;
}

// The pixels within a small distance of the colour (a JPEG's colours move a little).
int PixelsNear(const QImage& picture, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int distance =
                qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue());
            n += distance <= 24;
        }
    return n;
}

}  // namespace

class GivenBackupTest : public QObject {
    Q_OBJECT
private slots:
    void pagesShowTheNamedBackupsPictures_data();
    void pagesShowTheNamedBackupsPictures();
    void videoWindowTakesTheVideosSize_data() { Layouts(); }
    void videoWindowTakesTheVideosSize();
    void voiceMemoIsTheNamedBackups_data() { Layouts(); }
    void voiceMemoIsTheNamedBackups();
    void aFolderWithoutABackupIsRefused();

private:
    static void Layouts();
    // The tool's picture of `page` of the backup of the row's layout (written into `scratch`), the
    // run ended past `bound` ms; a failed run that says why when the backup could not be written.
    static Run ShotOfRowsBackup(const QTemporaryDir& scratch, const QString& page, int bound);
};

void GivenBackupTest::Layouts() {
    QTest::addColumn<int>("layout");
    for (const auto& [layout, name] : kLayouts) QTest::newRow(name) << int(layout);
}

Run GivenBackupTest::ShotOfRowsBackup(const QTemporaryDir& scratch, const QString& page, int bound) {
    QFETCH(int, layout);
    const QString backup = scratch.filePath(QStringLiteral("backup"));
    if (const FixtureResult written = WriteBackup(QFile::encodeName(backup).toStdString(), SampleLayout(layout)); !written.ok) {
        Run failed;
        failed.errors = QByteArray::fromStdString(written.error);
        return failed;
    }
    return Screenshot(scratch, page, backup, bound, QLatin1String(QTest::currentDataTag()));
}

void GivenBackupTest::pagesShowTheNamedBackupsPictures_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("least");  // pixels of the colour at the least
    const struct {
        const char* page;
        Rgb colour;
        int least;
    } coloured[] = {
        {"preview.photo", kPhoto, 20000},
        {"results.photos", kPhoto, 1000},
        {"results.wechat", kChatPicture, 1000},
    };
    for (const auto& [layout, name] : kLayouts)
        for (const auto& c : coloured)
            QTest::addRow("%s %s", name, c.page) << int(layout) << QString::fromLatin1(c.page) << Colour(c.colour) << c.least;
}

void GivenBackupTest::pagesShowTheNamedBackupsPictures() {
    QFETCH(QString, page);
    QFETCH(QColor, colour);
    QFETCH(int, least);
    QTemporaryDir scratch;
    const Run run = ShotOfRowsBackup(scratch, page, kPictureRunMs);
    QVERIFY2(run.exitCode == 0, qPrintable(page + QStringLiteral(": ") + QString::fromLocal8Bit(run.errors)));
    const int found = PixelsNear(run.picture, colour);
    QVERIFY2(found >= least, qPrintable(QStringLiteral("%1: %2 pixels of its picture").arg(page).arg(found)));
}

// The video window takes the video's width, its picture's height above the controls.
void GivenBackupTest::videoWindowTakesTheVideosSize() {
    QTemporaryDir scratch;
    const Run video = ShotOfRowsBackup(scratch, QStringLiteral("preview.video"), kMediumRunMs);
    QVERIFY2(video.exitCode == 0, video.errors);
    QCOMPARE(video.picture.width(), kVideo.width());
    QVERIFY2(video.picture.height() > kVideo.height(), qPrintable(QString::number(video.picture.height())));
}

// The voice memo is loaded (the play button shows), and it is not the sample's.
void GivenBackupTest::voiceMemoIsTheNamedBackups() {
    QTemporaryDir scratch;
    const Run memo = ShotOfRowsBackup(scratch, QStringLiteral("preview.audio-memo"), kMediumRunMs);
    QVERIFY2(memo.exitCode == 0, memo.errors);
    QVERIFY2(PixelsNear(memo.picture, QColor(0x3a, 0x8e, 0xe6)) > 100,
             "no play button: the memo did not load");
    const Run sample =
        Screenshot(scratch, QStringLiteral("preview.audio-memo"), QString(), kMediumRunMs, QStringLiteral("sample"));
    QVERIFY2(sample.exitCode == 0, sample.errors);
    QVERIFY(!memo.picture.isNull() && memo.picture != sample.picture);
}

void GivenBackupTest::aFolderWithoutABackupIsRefused() {
    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("empty")));
    const Run run = Screenshot(scratch, QStringLiteral("preview.photo"), scratch.filePath(QStringLiteral("empty")),
                               kPictureRunMs);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("cannot be shown"), run.errors);
    QVERIFY(run.picture.isNull());
}

RECORY_QTEST_GUILESS_MAIN(GivenBackupTest)
#include "GivenBackup_test.moc"
