// Media that a decoder cannot take, previewed as a user previews them: a movie whose sample
// duration is zero (its decoder divides by it), a HEIF and movies whose coded pictures are far
// larger than their headers say, a PNG of many large compressed text chunks, movies that show no
// frame once played (a stream far larger than its track, millions of samples declared, a track
// whose data an alias places in another file, which is never opened). Each is decoded or
// played by a media helper and ends only that helper, or is held to the helper's limits: the
// preview says the file cannot be shown, the log says how the helper ended, the program lives and
// grows little, no helper grows past a bound, and the next preview gets a fresh helper that plays
// it. (The helpers' peak is the largest of every helper ended in this process: nothing
// larger than these files is decoded here.)
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/resource.h>

#include "ChatImages.h"
#include "DecodeBudget.h"
#include "EngineLogCapture.h"
#include "H264Stream.h"
#include "HelperPictures.h"
#include "HelperProgress.h"
#include "HelperPlayer.h"
#include "HostilePictures.h"
#include "JpegWriter.h"
#include "MediaHelper.h"
#include "MediaHelperPool.h"
#include "MediaTestSupport.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "OpenWatch.h"
#include "PhotoPreView.h"
#include "PictureDecoder.h"
#include "ProcessCost.h"
#include "QtTestMain.h"
#include "QuickTimeWriter.h"
#include "RgbImage.h"
#include "ThumbnailLoader.h"
#include "VideoPreView.h"

namespace {

// A preview is waited for as long as the program lets its helper work (kPictureWait, kMediumWait):
// a decode on a loaded machine is ended by the program's limits, not by the test's. The rows that
// judge helpers by one limit give them the others of a player (the shorter of the program's),
// which every wait outlasts.
constexpr std::chrono::milliseconds kUntried = HelperPlayer::kStallLimits.wall;
constexpr uint64_t kProgramGrowth = uint64_t(128) << 20;
constexpr uint64_t kHelperPeak = uint64_t(768) << 20;

// The largest resident size of any helper ended so far (they are this process's only children).
uint64_t HelperPeak() {
    MediaHelperPool::Process().Clear();  // the idle ones end too
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return uint64_t(usage.ru_maxrss) * 1024;
}

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// A QuickTime movie of Photo-JPEG frames declaring `declared`, each of the frames given.
QByteArray Movie(const std::vector<QByteArray>& frames, QSize declared) {
    std::vector<std::string> samples;
    for (const QByteArray& f : frames) samples.push_back(f.toStdString());
    return Bytes(EncodeJpegMovie(samples, declared.width(), declared.height(), 2));
}

// The movie with the sample duration of its one time step (stts: version and flags, entry count,
// sample count, sample duration) set to 0.
QByteArray WithoutDuration(QByteArray movie) {
    const qsizetype at = movie.indexOf("stts") + 4 + 12;
    movie.replace(at, 4, QByteArray(4, '\0'));
    return movie;
}

// The movie with the size of its first sample (stsz: version and flags, sample size 0, sample
// count, then each sample's size) set to `bytes`.
QByteArray WithSampleSize(QByteArray movie, quint32 bytes) {
    const qsizetype at = movie.indexOf("stsz") + 4 + 12;
    qToBigEndian<quint32>(bytes, movie.data() + at);
    return movie;
}

// An H.264 movie of ten grey pictures of 320 x 240 in a track of 320 x 240, whose parameters say
// `coded`: its pictures' slices are those of 320 x 240 (the rest of a larger picture is missing).
QByteArray H264Movie(QSize coded) {
    std::vector<std::string> pictures;
    for (unsigned i = 0; i < 10; ++i) pictures.push_back(H264Stream::IdrSlice(H264Stream::Macroblocks(320, 240), i));
    return Bytes(EncodeH264Movie(pictures, H264Stream::Sps(coded.width(), coded.height()), H264Stream::Pps(), 320, 240, 2));
}

QByteArray SmallFrame() { return Bytes(EncodeJpeg(RgbImage(320, 240))); }

// The movie with its one data reference ("url ") replaced by an alias record ("alis") of the file
// at `path`, its entry marked as data in this file (flags 1): version and flags (4), 10 bytes, the
// volume's name (its length, 27 bytes), 12 bytes, the file's name (its length, 63 bytes), 16
// bytes, the levels up from the movie's folder and down to the file (2 each), 16 bytes, then
// records of type (2), length (2) and data (to an even length): 2 the path, -1 the end. The
// helper reads its medium as /proc/self/fd/N: up three levels from that folder is the root, then
// down the path's parts. Each box that holds the reference grows with it (one track).
QByteArray AliasTo(QByteArray movie, const QByteArray& path) {
    QByteArray name = path.mid(path.lastIndexOf('/') + 1).left(63);
    QByteArray record(10, '\0');
    record += QByteArray(28, '\0') + QByteArray(12, '\0') + char(name.size()) + name.leftJustified(63, '\0') + QByteArray(16, '\0');
    const auto be16 = [](int value) { return QByteArray(1, char(value >> 8 & 0xFF)) + char(value & 0xFF); };
    record += be16(4) + be16(int(path.count('/'))) + QByteArray(16, '\0');
    record += be16(2) + be16(int(path.size())) + path + QByteArray(path.size() % 2, '\0') + be16(0xFFFF) + be16(0);
    QByteArray entry = QByteArray(4, '\0') + "alis" + QByteArray::fromHex("00000001") + record;
    qToBigEndian<quint32>(quint32(entry.size()), entry.data());
    const qsizetype at = movie.indexOf("url ") - 4;
    const int grown = int(entry.size()) - 12;
    movie.replace(at, 12, entry);
    for (const char* holder : {"moov", "trak", "mdia", "minf", "dinf", "dref"}) {
        const qsizetype box = movie.lastIndexOf(holder, at) - 4;
        qToBigEndian<quint32>(qFromBigEndian<quint32>(movie.constData() + box) + quint32(grown), movie.data() + box);
    }
    return movie;
}

enum class Shown { Nothing, Picture };

// What the photo window shows of the picture.
Shown ShowPhoto(const BackupFilePath& file) {
    PhotoPreView& photo = PhotoPreView::shareInstance();
    photo.showWindow();
    photo.ShowPhotoFilePreview(file);
    if (!QTest::qWaitFor([&] { return !photo.isDecoding(); }, kPictureWait)) return Shown::Picture;  // fails below
    return photo.PhotoView()->isVisible() ? Shown::Picture : Shown::Nothing;
}

// Helpers that are the shell script given (`$REAL` names the real helper), judged by the limits
// given, while it lives.
class ScriptedHelpers {
public:
    ScriptedHelpers(const QByteArray& script, const HelperProgress::Limits& limits) {
        const QByteArray real = QFile::encodeName(QString::fromStdString(MediaHelper::Program().string()));
        QFile file(m_dir.filePath(QStringLiteral("helper")));
        if (file.open(QIODevice::WriteOnly)) file.write("#!/bin/bash\nREAL='" + real + "'\n" + script + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        qputenv("RECORY_MEDIA_HELPER", QFile::encodeName(file.fileName()));
        MediaHelperPool::Process().Clear();
        HelperProgress::Override(limits);
    }
    ~ScriptedHelpers() {
        qunsetenv("RECORY_MEDIA_HELPER");
        MediaHelperPool::Process().Clear();
        HelperProgress::Restore();
    }

private:
    QTemporaryDir m_dir;
};

// What the video window shows of the movie once it has loaded and played for a second: the
// message (Nothing), or frames (Picture).
Shown PlayVideo(const BackupFilePath& file) {
    VideoPreView& video = VideoPreView::shareInstance();
    video.showWindow();
    video.ShowVideoFilePreView(file);
    const auto settled = [&] { return video.LoadingText()->isVisible() || (video.playView() && video.playView()->playButton()->isEnabled()); };
    if (!QTest::qWaitFor(settled, kMediumWait)) return Shown::Picture;  // neither: fails below
    if (!video.LoadingText()->isVisible()) {
        video.playView()->PlayButtonEvent();
        QTest::qWaitFor([&] { return video.LoadingText()->isVisible() || video.playView()->player()->position() >= 1000; }, kMediumWait);
    }
    const Shown shown = video.LoadingText()->isVisible() ? Shown::Nothing : Shown::Picture;
    VideoPreView::CloseCurrent();
    return shown;
}

// Opens the movie in the video window and presses play once it may (and at once pause, when
// `pause`): what the window shows then, the movie's first frame (Picture) or the message
// (Nothing, also when it did not load), each waited for as long as the program lets its helper
// load and play it (kMediumWait); nothing when neither came. The window stays open; `helper` is
// the process that played it (0 when none did).
std::optional<Shown> PlayToFirstFrame(const BackupFilePath& file, pid_t& helper, bool pause = false) {
    VideoPreView& video = VideoPreView::shareInstance();
    video.showWindow();
    video.ShowVideoFilePreView(file);
    XSMediaPlayer* player = video.playView();
    const auto told = [&] { return video.LoadingText()->isVisible(); };
    if (!player || !QTest::qWaitFor([&] { return told() || player->playButton()->isEnabled(); }, kMediumWait)) return std::nullopt;
    if (!told()) {
        helper = pid_t(player->player()->HelperProcessId());
        player->PlayButtonEvent();
        if (pause) player->PlayButtonEvent();
        if (!QTest::qWaitFor([&] { return told() || !player->videoWidget()->Frame().isNull(); }, kMediumWait)) return std::nullopt;
    }
    return told() ? Shown::Nothing : Shown::Picture;
}

}  // namespace

class HelperBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aMovieThatEndsItsDecoderEndsOnlyItsHelper();
    void helpersAreJudgedByTheirProgress_data();
    void helpersAreJudgedByTheirProgress();
    void streamsLargerThanTheirHeadersAreBounded_data();
    void streamsLargerThanTheirHeadersAreBounded();
    void aMediumThatPlaysNothingIsEndedAndTold_data();
    void aMediumThatPlaysNothingIsEndedAndTold();
    void aTrackInAnotherFileIsNotFollowed();
    void thumbnailsAskedTogetherComeBackAsAlone_data();
    void thumbnailsAskedTogetherComeBackAsAlone();
    void cleanupTestCase() { PhotoPreView::ResetShareInstance(); }

private:
    QTemporaryDir m_defaults;
    MediaBackup m_backup;
};

void HelperBoundsTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// A movie of one or two frames whose sample duration is 0 (a damaged camera movie) ends its
// player's process by a division by zero: the window says it cannot be shown, the log says how
// the helper ended, and the next video plays in a fresh helper.
void HelperBoundsTest::aMovieThatEndsItsDecoderEndsOnlyItsHelper() {
    EngineLogCapture log;
    for (const int frames : {1, 2}) {
        const std::vector<QByteArray> samples(size_t(frames), SmallFrame());
        const auto damaged = NSFileData::From(*m_backup.Store("000001.mov", WithoutDuration(Movie(samples, {320, 240})), "2025-05-18"));
        QVERIFY(PlayVideo(*damaged->StoredFile()) == Shown::Nothing);
        QVERIFY2(log.Has("the media helper"), "no log line tells how the helper ended");
    }
    const auto whole = NSFileData::From(*m_backup.Store("000002.mov", Movie({SmallFrame(), SmallFrame()}, {320, 240}), "2025-05-18"));
    QVERIFY(PlayVideo(*whole->StoredFile()) == Shown::Picture);
}

void HelperBoundsTest::helpersAreJudgedByTheirProgress_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("idle");  // ms of no CPU used
    QTest::addColumn<int>("busy");  // ms of CPU used
    QTest::addColumn<bool>("shown");
    const int unbound = int(kUntried.count());
    QTest::newRow("takes its request and answers nothing") << QByteArray("exec sleep 600") << 500 << unbound << false;
    QTest::newRow("spins and answers nothing") << QByteArray("while :; do :; done") << unbound << 1000 << false;
    QTest::newRow("works for seconds before it answers")
        << QByteArray("while (( SECONDS < 4 )); do :; done; exec \"$REAL\"") << 2000 << unbound << true;
}

// A helper that uses no CPU while it owes an answer (a decoder waiting on what never comes), or
// spins without answering, is ended at its limit: the photo and the video say they cannot be
// shown and the log says it stalled; the next ones get a helper that works. A helper that works
// longer than the limits without answering but uses CPU all along (a large picture on a loaded
// machine) is waited for.
void HelperBoundsTest::helpersAreJudgedByTheirProgress() {
    QFETCH(QByteArray, script);
    QFETCH(int, idle);
    QFETCH(int, busy);
    QFETCH(bool, shown);
    const Shown expected = shown ? Shown::Picture : Shown::Nothing;
    const auto photo = NSFileData::From(*m_backup.Store("000001.jpg", MediaBackup::Picture({64, 48}), "2025-05-18"));
    const auto movie = NSFileData::From(*m_backup.Store("000002.mov", Movie({SmallFrame(), SmallFrame()}, {320, 240}), "2025-05-18"));
    {
        const ScriptedHelpers helpers(script, {std::chrono::milliseconds(idle), std::chrono::milliseconds(busy), kUntried});
        EngineLogCapture log;
        QVERIFY(ShowPhoto(*photo->StoredFile()) == expected);
        if (!shown) QCOMPARE(PhotoPreView::shareInstance().Text()->text(), Localized(QStringLiteral("NotResources")));
        QVERIFY(PlayVideo(*movie->StoredFile()) == expected);
        QCOMPARE(log.Count("stalled"), size_t(shown ? 0 : 2));
    }
    QVERIFY(ShowPhoto(*photo->StoredFile()) == Shown::Picture);
    QVERIFY(PlayVideo(*movie->StoredFile()) == Shown::Picture);
}

void HelperBoundsTest::streamsLargerThanTheirHeadersAreBounded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("video");
    const QSize huge(16000, 16000);
    QTest::newRow("a HEIF declaring 2048 x 2048 whose stream says 16000 x 16000")
        << HostilePictures::HeifCodedLarger({2048, 2048}, huge) << false;
    QTest::newRow("a HEIF grid of 2 x 2 tiles of 64 x 64 whose streams say 16000 x 16000")
        << HostilePictures::HeifGrid({64, 2, 2, {128, 128}, {128, 128}, false, false, huge}) << false;
    QTest::newRow("a PNG of 100 compressed text chunks of 7.9 MB") << HostilePictures::PngWithTextChunks(100, 7'900'000) << false;
    QTest::newRow("a movie declaring 320 x 240 of progressive frames of 16000 x 16000")
        << Movie({HostilePictures::JpegDeclaring(huge, true), HostilePictures::JpegDeclaring(huge, true)}, {320, 240}) << true;
    QTest::newRow("a movie whose second frame says 16000 x 16000 after one of its declared 320 x 240")
        << Movie({SmallFrame(), HostilePictures::JpegDeclaring(huge, true), SmallFrame()}, {320, 240}) << true;
    QTest::newRow("a movie whose sample table gives its first frame 2 GB")
        << WithSampleSize(Movie({SmallFrame(), SmallFrame()}, {320, 240}), 0x7FFFFFFF) << true;
    QTest::newRow("a WebP whose frame says 16384 x 16384 under a canvas of 16 x 16")
        << HostilePictures::WebPStillOfFrame({16, 16}, {16384, 16384}) << false;
}

// Each is shown nowhere (the photo window, four thumbnails at once as the grid asks them, a chat
// picture; the video window), where the program took gigabytes and up to a minute for each.
void HelperBoundsTest::streamsLargerThanTheirHeadersAreBounded() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, video);
    if (bytes.isEmpty()) QSKIP("libheif has no HEVC encoder here to make a HEIF");
    QVERIFY(bytes.size() < 1024 * 1024);
    const processcost::CostWatch watch;
    if (video) {
        const auto record = NSFileData::From(*m_backup.Store("000001.mov", bytes, "2025-05-18"));
        PlayVideo(*record->StoredFile());  // may play without a picture, or say it cannot
    } else {
        FileDataList records;
        for (int i = 0; i < 4; ++i)
            records.push_back(NSFileData::From(*m_backup.Store(QStringLiteral("%1.jpg").arg(i + 1, 6, 10, QChar(u'0')).toStdString(), bytes, "2025-05-18")));
        const BackupFilePath file = *records.front()->StoredFile();
        QVERIFY(ShowPhoto(file) == Shown::Nothing);
        QCOMPARE(PhotoPreView::shareInstance().Text()->text(), Localized(QStringLiteral("NotResources")));
        ThumbnailLoader thumbnails(nullptr, 4);
        thumbnails.SetWanted(records);
        const auto failed = [&](const FileDataPtr& r) { return thumbnails.Lookup(*r) == ThumbnailLoader::State::Failed; };
        QVERIFY(QTest::qWaitFor([&] { return std::all_of(records.begin(), records.end(), failed); }, kPictureWait));
        ChatImages::Clear();
        ChatImages::FileImageOr(file, QStringLiteral("Damage"));
        QVERIFY(QTest::qWaitFor([&] { return !ChatImages::Decoding(file); }, kPictureWait));
        QCOMPARE(ChatImages::FileImageOr(file, QStringLiteral("Damage")), ChatImages::BundleImage(QStringLiteral("Damage")));
    }
    const uint64_t grown = watch.MemoryGrowth(), helper = HelperPeak();
    QVERIFY2(grown < kProgramGrowth, qPrintable(QStringLiteral("the program grew by %1 MiB").arg(grown >> 20)));
    QVERIFY2(helper < kHelperPeak, qPrintable(QStringLiteral("a helper took %1 MiB").arg(helper >> 20)));
}

void HelperBoundsTest::aMediumThatPlaysNothingIsEndedAndTold_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pause");  // pressed at once after play, before anything could show
    QTest::addColumn<bool>("plays");
    const QByteArray honest = H264Movie({320, 240});
    const QByteArray samples = Bytes(DeclaringSamples(EncodeJpegMovie({EncodeJpeg(RgbImage(16, 16))}, 320, 240, 2), 50'000'000));
    QTest::newRow("an H.264 movie of 320 x 240") << honest << false << true;
    QTest::newRow("an H.264 movie of 320 x 240, paused at once") << honest << true << true;
    QTest::newRow("an H.264 movie whose parameters say 8192 x 8192 in a track of 320 x 240") << H264Movie({8192, 8192}) << false << false;
    QTest::newRow("an H.264 movie whose parameters say 16000 x 16000 in a track of 320 x 240") << H264Movie({16000, 16000}) << false << false;
    QTest::newRow("a movie of one small frame declaring 50,000,000 samples") << samples << false << false;
    QTest::newRow("a movie of one small frame declaring 50,000,000 samples, paused at once") << samples << true << false;
}

// A movie that loads but shows no frame once play is pressed (its stream is far larger than its
// track, or its tables declare millions of samples) is ended within the watchdog's limits, however
// it idles, waits or comes to its end, also when pause is pressed before anything showed: the
// window says it cannot be shown and its helper is gone, where the window stayed black while its
// helper held hundreds of MB or a whole core. A movie that plays shows its first frame, paused
// when pause was pressed at once.
void HelperBoundsTest::aMediumThatPlaysNothingIsEndedAndTold() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, pause);
    QFETCH(bool, plays);
    const auto record = NSFileData::From(*m_backup.Store("000001.mov", bytes, "2025-05-18"));
    pid_t helper = 0;
    const std::optional<Shown> shown = PlayToFirstFrame(*record->StoredFile(), helper, pause);
    QVERIFY2(shown, "neither a frame nor a message came");
    QVERIFY(*shown == (plays ? Shown::Picture : Shown::Nothing));
    if (!plays) {
        QCOMPARE(VideoPreView::Current()->LoadingText()->text(), Localized(QStringLiteral("NotResources")));
        QVERIFY(helper == 0 || kill(helper, 0) != 0);  // ended and reaped
    } else if (pause) {
        QTRY_COMPARE_WITH_TIMEOUT(VideoPreView::Current()->playView()->player()->playbackState(), QMediaPlayer::PausedState, kMediumWait);
    }
    VideoPreView::CloseCurrent();
}

// A movie whose track's data an alias record places in a movie outside the backup (its entry
// marked as data in this file, which is all the program's own look at the movie reads) is played
// without it: the helper's decoder follows no reference to another file (its external tracks are
// off), nothing outside is opened, and the window says the movie cannot be shown.
void HelperBoundsTest::aTrackInAnotherFileIsNotFollowed() {
    const QByteArray movie = Movie({SmallFrame(), SmallFrame()}, {320, 240});
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("movie.mov"));  // its frames lie where the alias's movie says
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(movie) == movie.size());
    file.close();
    OpenWatch opened(QFile::encodeName(outside.path()).toStdString());
    QVERIFY(opened.Watching());
    const auto record = NSFileData::From(*m_backup.Store("000001.mov", AliasTo(movie, QFile::encodeName(target)), "2025-05-18"));
    pid_t helper = 0;
    QVERIFY(PlayToFirstFrame(*record->StoredFile(), helper) == Shown::Nothing);
    VideoPreView::CloseCurrent();
    const std::vector<std::string> names = opened.Opened();
    QVERIFY2(names.empty(), names.empty() ? "" : names.front().c_str());
}

void HelperBoundsTest::thumbnailsAskedTogetherComeBackAsAlone_data() {
    QTest::addColumn<QByteArray>("script");  // of the helpers; empty: the real one
    QTest::newRow("one helper serves them") << QByteArray();
    QTest::newRow("the first helper ends before it answers")
        << QByteArray("if mkdir \"$0.ended\" 2>/dev/null; then sleep 1; exit 0; fi; exec \"$REAL\"");
}

// Thumbnails asked of one helper at once (as the photo grid asks them) come back each as if it
// were asked alone, whatever comes in between: a file that is no picture is refused, a picture
// whose decode costs more than what is reserved for the few (a PNG of 3000 x 2000: 24 MB) is read
// alone after the others, and when a helper ends without answering (it may hold answers it had not
// sent) every picture it owed is read alone by a fresh helper, so none is lost to it. Each is
// handed back once; the budget is given back.
void HelperBoundsTest::thumbnailsAskedTogetherComeBackAsAlone() {
    QFETCH(QByteArray, script);
    const struct {
        const char* name;
        QByteArray bytes;
        bool shown;
    } pictures[] = {
        {"000001.jpg", MediaBackup::Picture({64, 48}), true},
        {"000002.png", MediaBackup::Picture({3000, 2000}, "PNG"), true},
        {"000003.jpg", MediaBackup::Picture({48, 64}), true},
        {"000004.jpg", QByteArray("no picture at all"), false},
    };
    std::vector<BackupFilePath> files;
    for (const auto& p : pictures) files.push_back(*NSFileData::From(*m_backup.Store(p.name, p.bytes, "2025-05-18"))->StoredFile());
    std::vector<QImage> alone;
    for (const BackupFilePath& f : files) alone.push_back(PictureDecoder::Thumbnail(f));

    std::vector<int> handed(files.size());
    std::vector<QImage> together(files.size());
    {
        std::optional<ScriptedHelpers> helpers;
        if (!script.isEmpty()) helpers.emplace(script, HelperPictures::kStepLimits);
        const uint64_t started = MediaHelperPool::Process().Started();
        PictureDecoder::Thumbnails(files, 1.0, [&](size_t i, QImage image) {
            ++handed.at(i);
            together.at(i) = std::move(image);
        });
        if (script.isEmpty()) QVERIFY(MediaHelperPool::Process().Started() - started <= 1);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        QCOMPARE(handed[i], 1);
        QCOMPARE(!together[i].isNull(), pictures[i].shown);
        if (pictures[i].shown) QCOMPARE(together[i], alone[i]);
    }
    QCOMPARE(DecodeBudget::Process().Held(), uint64_t(0));
}

RECORY_QTEST_MAIN(HelperBoundsTest)
#include "HelperBounds_test.moc"
