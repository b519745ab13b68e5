// Pictures of a backup, as a hostile sender plants them, shown as a photo, a thumbnail and a chat
// picture: one whose bytes name another file (an SVG naming a picture
// outside the backup, or a named pipe) opens nothing outside and waits on nothing; one whose
// declared size or scans would take gigabytes or minutes (a HEIF grid of a huge canvas, a JPEG of
// thousands of scans, a JPEG declaring 65500 x 32000) is refused before it is decoded, within a
// small growth of the process's memory; pictures are decoded off the interface thread; the photo
// grid's thumbnails of pictures whose decoders need hundreds of megabytes share the process's one
// decode budget. Also the rules that decide: a JPEG's scans counted by its markers, HEIF canvases
// read from their descriptors wherever they lie.
#include <QBuffer>
#include <QTest>
#include <sys/resource.h>

#include "BackupFileDevice.h"
#include "ChatImages.h"
#include "DecodeBudget.h"
#include "HostilePictures.h"
#include "MediaHelperPool.h"
#include "MediaTestSupport.h"
#include "NSLanguage.h"
#include "NamingFiles.h"
#include "NSUserDefaults.h"
#include "OpenWatch.h"
#include "PhotoPreView.h"
#include "PictureDecoder.h"
#include "PictureReader.h"
#include "PipeWatchdog.h"
#include "ProcessCost.h"
#include "QtTestMain.h"
#include "TestWaits.h"
#include "ThumbnailLoader.h"

namespace {

// The largest the process has been, in KiB.
long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QImage FromBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PictureReader::Read(buffer);
}

// What each way of showing a picture of the backup showed of it.
struct Shown {
    bool photo = false, thumbnail = false, chat = false;
};

// The picture stored in the backup, shown as a photo, as a photo item's thumbnail and as a chat
// picture; each waited for until it has arrived.
Shown ShowEveryWay(MediaBackup& backup, const QByteArray& bytes) {
    Shown shown;
    const auto record = NSFileData::From(*backup.Store("000001.jpg", bytes, "2025-05-18"));
    const BackupFilePath file = record->StoredFile().value_or(BackupFilePath());
    PhotoPreView& photo = PhotoPreView::shareInstance();
    photo.showWindow();
    photo.SetTitle(QStringLiteral("picture"));
    photo.ShowPhotoFilePreview(file);
    if (!QTest::qWaitFor([&] { return !photo.isDecoding(); }, kPictureWait)) return {true, true, true};
    shown.photo = photo.PhotoView()->isVisible();

    ThumbnailLoader thumbnails;
    thumbnails.SetWanted({record});
    if (!QTest::qWaitFor([&] { return thumbnails.Lookup(*record) != ThumbnailLoader::State::Loading; }, kPictureWait))
        return {true, true, true};
    shown.thumbnail = thumbnails.Lookup(*record) == ThumbnailLoader::State::Ready;

    ChatImages::Clear();
    const QImage damage = ChatImages::BundleImage(QStringLiteral("Damage"));
    QImage chat = ChatImages::FileImageOr(file, QStringLiteral("Damage"));
    if (!QTest::qWaitFor([&] { return !ChatImages::Decoding(file); }, kPictureWait)) return {true, true, true};
    chat = ChatImages::FileImageOr(file, QStringLiteral("Damage"));
    shown.chat = !chat.isNull() && chat != damage;
    return shown;
}
}  // namespace

class PictureBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesNamingOtherFilesOpenNothing();
    void hugePicturesAreRefusedBeforeDecoding();
    void chatPicturesArriveFromAWorker();
    void jpegScansAreCountedByTheirMarkers();
    void heifCanvasesAreHeldToTheBudget();
    void largePhotosStillShow_data();
    void largePhotosStillShow();
    void thumbnailsShareOneDecodeBudget_data();
    void thumbnailsShareOneDecodeBudget();
    void thumbnailsOfAGridShareAFewHelpers();
    void cleanupTestCase() { PhotoPreView::ResetShareInstance(); }

private:
    QTemporaryDir m_defaults;
};

void PictureBoundsTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void PictureBoundsTest::picturesNamingOtherFilesOpenNothing() {
    QTemporaryDir outside;
    const QString picture = outside.filePath(QStringLiteral("secret.png"));
    QFile f(picture);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(MediaBackup::Picture({64, 64}, "PNG", Qt::red));
    f.close();
    PipeWatchdog watchdog;
    const QString pipe = outside.filePath(QStringLiteral("pipe.png"));
    QVERIFY(watchdog.Make(QFile::encodeName(pipe).toStdString()));
    OpenWatch opened(QFile::encodeName(outside.path()).toStdString());
    QVERIFY(opened.Watching());
    MediaBackup backup;
    for (const QString& named : {picture, pipe}) {
        const QByteArray svg = QByteArray::fromStdString(SvgNaming(QFile::encodeName(named).toStdString()));
        const Shown shown = ShowEveryWay(backup, svg);
        QVERIFY2(!shown.photo && !shown.thumbnail && !shown.chat, qPrintable(named));
        QCOMPARE(PhotoPreView::shareInstance().Text()->text(), Localized(QStringLiteral("NotResources")));
        const std::vector<std::string> names = opened.Opened();
        QVERIFY2(names.empty(), qPrintable(QStringLiteral("opened %1").arg(QString::fromStdString(names.empty() ? "" : names.front()))));
    }
    QVERIFY2(!watchdog.Finish(), "a picture's reader waited on the named pipe");
}

void PictureBoundsTest::hugePicturesAreRefusedBeforeDecoding() {
    const QByteArray grid = HostilePictures::HeifGrid({2040, 16, 16, {32640, 32640}, {32640, 32640}, false});
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a HEIF grid of 16 x 16 tiles of 2040 x 2040", grid},
        {"a JPEG of 2,000 scans", HostilePictures::JpegOfScans({1024, 1024}, 2000)},
        {"a JPEG declaring 65500 x 32000", HostilePictures::JpegDeclaring({65500, 32000})},
    };
    if (grid.isEmpty()) QSKIP("libheif has no HEVC encoder here to make a HEIF grid");
    MediaBackup backup;
    const long before = PeakKiB();
    for (const auto& c : cases) {
        QVERIFY2(c.bytes.size() < 128 * 1024, c.what);  // a few kilobytes
        const Shown shown = ShowEveryWay(backup, c.bytes);
        QVERIFY2(!shown.photo, c.what);
        QVERIFY2(!shown.thumbnail, c.what);
        QVERIFY2(!shown.chat, c.what);
        QCOMPARE(PhotoPreView::shareInstance().Text()->text(), Localized(QStringLiteral("NotResources")));
        const long grown = (PeakKiB() - before) / 1024;
        QVERIFY2(grown < 256, qPrintable(QStringLiteral("%1: the process grew by %2 MiB").arg(QLatin1String(c.what)).arg(grown)));
    }
}

// A chat picture is asked for while painting: the call returns at once and the picture arrives
// later from a worker, for the widgets that asked to be repainted.
void PictureBoundsTest::chatPicturesArriveFromAWorker() {
    MediaBackup backup;
    const auto record = NSFileData::From(*backup.Store("000001.jpg", MediaBackup::Picture({120, 90}), "2025-05-18"));
    const BackupFilePath file = record->StoredFile().value_or(BackupFilePath());
    ChatImages::Clear();
    struct Counting : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaits::Ms()));
    ChatImages::UpdateOnArrival(&list);
    const int paints = list.paints;
    QCOMPARE(ChatImages::FileImageSize(file), QSize(120, 90));  // from the header
    QVERIFY(ChatImages::FileImageOr(file, QStringLiteral("Damage")).isNull());  // nothing drawn yet
    QVERIFY(ChatImages::Decoding(file));
    QTRY_VERIFY_WITH_TIMEOUT(!ChatImages::Decoding(file), kPictureWait);
    QCOMPARE(ChatImages::FileImage(file).size(), QSize(120, 90));
    QTRY_VERIFY_WITH_TIMEOUT(list.paints > paints, TestWaits::Ms());
}

// A JPEG's scans are counted by its markers up to kMaxJpegScans: an encoder's ten and as many as
// the bound are decoded; one more is refused however small. The scans of a picture inside a
// segment (a preview in an application segment) are passed over with their segment.
void PictureBoundsTest::jpegScansAreCountedByTheirMarkers() {
    constexpr int kMax = PictureReader::kMaxJpegScans;
    const QByteArray inner = HostilePictures::JpegOfScans({16, 16}, 200);
    QByteArray withPreview = HostilePictures::JpegOfScans({32, 32}, kMax);
    const QByteArray segment = QByteArray("\xFF\xE9", 2) + HostilePictures::Bytes::Be(quint64(inner.size() + 2), 2) + inner;
    withPreview.insert(2, segment);  // after SOI
    QVERIFY(inner.size() + 2 < 0x10000);
    const struct {
        const char* what;
        QByteArray bytes;
        bool decoded;
    } cases[] = {
        {"baseline", HostilePictures::Jpeg({32, 32}, false), true},
        {"progressive, ten scans", HostilePictures::JpegOfScans({32, 32}, 10), true},
        {"as many scans as the bound", HostilePictures::JpegOfScans({32, 32}, kMax), true},
        {"one scan more", HostilePictures::JpegOfScans({32, 32}, kMax + 1), false},
        {"rule S2: the scans of a picture inside a segment", withPreview, true},
    };
    for (const auto& c : cases) QVERIFY2(!FromBytes(c.bytes).isNull() == c.decoded, c.what);
}

// The canvas of a HEIF grid or overlay, read from its own descriptor (in the media data or in
// idat), is held to the budget whatever size its properties declare; one within it is decoded whole.
void PictureBoundsTest::heifCanvasesAreHeldToTheBudget() {
    using HostilePictures::Grid;
    const struct {
        const char* what;
        Grid grid;
        QSize decoded;  // invalid: refused
    } cases[] = {
        {"a grid of 2 x 2 tiles", {64, 2, 2, {128, 128}, {128, 128}, false}, {128, 128}},
        {"a grid described in idat", {64, 2, 2, {128, 100}, {128, 100}, true}, {128, 100}},
        {"an overlay of 2 x 2 tiles", {64, 2, 2, {128, 128}, {128, 128}, false, true}, {128, 128}},
        {"an overlay described in idat", {64, 2, 2, {128, 128}, {128, 128}, true, true}, {128, 128}},
        {"a huge overlay canvas declared small", {64, 2, 2, {128, 128}, {32640, 32640}, false, true}, {}},
        {"a huge canvas declared small", {64, 2, 2, {128, 128}, {32640, 32640}, false}, {}},
        {"a canvas past the budget, in idat", {64, 2, 2, {128, 128}, {16000, 16000}, true}, {}},
        {"a grid declared past the budget", {64, 2, 2, {20000, 20000}, {128, 128}, false}, {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QByteArray bytes = HostilePictures::HeifGrid(c.grid);
        if (bytes.isEmpty()) QSKIP("libheif has no HEVC encoder here to make a HEIF grid");
        QFile f(dir.filePath(QStringLiteral("grid.heic")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const long before = PeakKiB();
        const QImage image = PictureDecoder::Read(BackupFileDevice::FromText(f.fileName(), {}));
        QVERIFY2(image.isNull() ? !c.decoded.isValid() : image.size() == c.decoded, qPrintable(QStringLiteral("%1: %2 x %3").arg(QLatin1String(c.what)).arg(image.width()).arg(image.height())));
        QVERIFY2((PeakKiB() - before) / 1024 < 128, c.what);
    }
}

void PictureBoundsTest::largePhotosStillShow_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    const struct {
        const char* what;
        QSize size;
        QByteArray bytes;
    } rows[] = {
        {"a 12 MP JPEG", {4032, 3024}, HostilePictures::JpegDeclaring({4032, 3024})},
        {"a 48 MP progressive JPEG", {8064, 6048}, HostilePictures::JpegDeclaring({8064, 6048}, true)},
        {"a progressive panorama of 16000 x 4000", {16000, 4000}, HostilePictures::JpegDeclaring({16000, 4000}, true)},
        // A grid that its tiles cover exactly: libheif refuses a tile shared this often otherwise.
        {"a HEIF panorama of 16384 x 4096", {16384, 4096}, HostilePictures::HeifGrid({512, 8, 32, {16384, 4096}, {16384, 4096}, false})},
    };
    for (const auto& r : rows) QTest::newRow(r.what) << r.bytes << r.size;
}

// The decode budget leaves a phone's largest photos and panoramas to show, whole in the photo
// window and as thumbnails.
void PictureBoundsTest::largePhotosStillShow() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    if (bytes.isEmpty()) QSKIP("libheif has no HEVC encoder here to make a HEIF grid");
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("photo")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const BackupFilePath file = BackupFileDevice::FromText(f.fileName(), {});
    QCOMPARE(PictureDecoder::Read(file).size(), size);
    QCOMPARE(PictureDecoder::Thumbnail(file).size(), PictureDecoder::ThumbnailSize(size).toSize());
}

void PictureBoundsTest::thumbnailsShareOneDecodeBudget_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("progressive JPEGs declaring 16384 x 4096 at full chroma")
        << HostilePictures::JpegFullChroma({16384, 4096}) << true;
    QTest::newRow("HEIF grids of 8192 x 8192 made of one shared tile")
        << HostilePictures::HeifGrid({512, 16, 16, {8192, 8192}, {8192, 8192}, false}) << true;
    QTest::newRow("GIFs of 35 bytes declaring a 16384 x 4096 screen") << HostilePictures::GifScreen({16384, 4096}) << false;
    QTest::newRow("animated WebPs of 90 bytes declaring a 16384 x 4096 canvas")
        << HostilePictures::WebPAnimated({16384, 4096}) << false;
}

// Four crafted pictures of a few kilobytes whose decoders need hundreds of megabytes each, their
// thumbnails asked of the photo grid's four workers at once: the decodes wait their turn in the
// process's decode budget, so the process grows by no more than the budget and a little for the
// rest, where four at once took 1 to 2 GB. Those within the budget still show; a decode past the
// whole budget is refused.
void PictureBoundsTest::thumbnailsShareOneDecodeBudget() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    if (bytes.isEmpty()) QSKIP("libheif has no HEVC encoder here to make a HEIF grid");
    QVERIFY(bytes.size() < 4096);
    constexpr uint64_t kRest = uint64_t(64) << 20;  // thumbnails, threads, the allocator's slack
    MediaBackup backup;
    FileDataList records;
    for (int i = 0; i < 4; ++i)
        records.push_back(NSFileData::From(*backup.Store(QStringLiteral("%1.jpg").arg(i + 1, 6, 10, QChar(u'0')).toStdString(), bytes, "2025-05-18")));
    ThumbnailLoader thumbnails(nullptr, 4);
    QCOMPARE(thumbnails.MaxThreads(), 4);
    const processcost::CostWatch watch;
    thumbnails.SetWanted(records);
    const auto arrived = [&] {
        return std::none_of(records.begin(), records.end(), [&](const FileDataPtr& r) { return thumbnails.Lookup(*r) == ThumbnailLoader::State::Loading; });
    };
    QVERIFY(QTest::qWaitFor(arrived, kPictureWait));
    const uint64_t grown = watch.MemoryGrowth();
    QVERIFY2(grown < DecodeBudget::kProcessBytes + kRest, qPrintable(QStringLiteral("the process grew by %1 MiB").arg(grown >> 20)));
    for (const FileDataPtr& r : records) QCOMPARE(thumbnails.Lookup(*r) == ThumbnailLoader::State::Ready, shown);
    QCOMPARE(DecodeBudget::Process().Held(), uint64_t(0));
}

// A grid of 300 photos asks for their thumbnails on four workers at once: they are decoded by a
// few media helpers, each lent again and again, not by a process a picture.
void PictureBoundsTest::thumbnailsOfAGridShareAFewHelpers() {
    MediaBackup backup;
    FileDataList records;
    const QByteArray photo = MediaBackup::Picture({64, 48});
    for (int i = 0; i < 300; ++i)
        records.push_back(NSFileData::From(*backup.Store(QStringLiteral("%1.jpg").arg(i + 1, 6, 10, QChar(u'0')).toStdString(), photo, "2025-05-18")));
    ThumbnailLoader thumbnails(nullptr, 4);
    const uint64_t started = MediaHelperPool::Process().Started();
    thumbnails.SetWanted(records);
    const auto ready = [&](const FileDataPtr& r) { return thumbnails.Lookup(*r) == ThumbnailLoader::State::Ready; };
    QVERIFY(QTest::qWaitFor([&] { return std::all_of(records.begin(), records.end(), ready); }, kPictureWait));
    QVERIFY2(MediaHelperPool::Process().Started() - started <= 4,
             qPrintable(QStringLiteral("%1 helpers started").arg(MediaHelperPool::Process().Started() - started)));
}

RECORY_QTEST_MAIN(PictureBoundsTest)
#include "PictureBounds_test.moc"
