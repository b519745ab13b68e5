// media_grid_bench: the photo view over a generated library of 50,000 photos (small JPEG files
// in a backup-like folder, 50 a day). Measures the time from the delivery to the first painted
// screen and to that screen's thumbnails, then scrolls from top to bottom (three rows a frame,
// a frame every 16 ms) and counts the decodes started against the items shown: at no moment
// should more decodes be waiting than the items on screen plus a small margin.
// The large workload: real-sized photos (gradients and noise, as costly to code as a photo):
// 12 MP JPEGs and HEIFs, and in the middle a series of four panoramas of 16000 x 4000 (three
// HEIF, one JPEG); the grid is scrolled a screen at a time, each screen's thumbnails waited for:
// prints the time to every thumbnail, how many showed, and the peak memory of the process.
// The decode workload: a 12 MP JPEG, progressive JPEG and HEIF, each decoded whole and as a
// thumbnail on this thread (instruction counts: valgrind --tool=callgrind
// --toggle-collect='PictureDecoder::*'). Either keeps its pictures in the folder given, for the
// runs after it.
//   media_grid_bench [items] [width]x[height]     (runs on the offscreen platform)
//   media_grid_bench large [items] [folder]       (default 200)
//   media_grid_bench decode [times] [folder]      (default 3)
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "BackupFileResolver.h"
#include "BenchApp.h"
#include "BenchMeasure.h"
#include "BackupFileDevice.h"
#include "DeliveredResults.h"
#include "HeicWriter.h"
#include "NSLanguage.h"
#include "NSRecoryPhotoView.h"
#include "NSUserDefaults.h"
#include "PictureDecoder.h"

namespace {

class BenchPhotoView : public NSRecoryPhotoView {
public:
    void Refresh() { UpdataUiFinish(); }
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Shows the photo view at `screen` and hands it the delivery: the peak memory is measured from
// just before, the clock started at the delivery; `paints`, when given, counts the grid's paints.
void ShowDelivery(BenchPhotoView& view, QSize screen, const Delivered<NSDeletedFile>& delivery, QElapsedTimer& clock,
                  PaintCounter* paints = nullptr) {
    QWidget* page = view.view();
    page->resize(screen);
    page->show();
    QCoreApplication::processEvents();
    if (paints) view.Grid()->viewport()->installEventFilter(paints);
    bench::ResetPeakRss();
    view.StartUpdateUI();
    clock.start();
    view.AddRecoryFile(delivery);
    view.Refresh();
}

QByteArray Jpeg(int i) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// A picture as costly to code as a photo: gradients under a little noise.
QImage PhotoLike(QSize size, unsigned seed) {
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(random() % 24);
            line[x] = qRgb((x * 255 / size.width() + n + int(seed) * 40) & 255, (y * 255 / size.height() + n) & 255,
                           ((x + y) / 16 + n) & 255);
        }
    }
    return image;
}

QByteArray PhotoJpeg(const QImage& image, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A workload's picture, made once: kept in `folder` under `name` when a folder is given, and
// taken from there by the runs after (so that a run, under valgrind too, need not encode it).
QByteArray Kept(const QString& folder, const char* name, const std::function<QByteArray()>& make) {
    QFile kept(QDir(folder).filePath(QLatin1String(name)));
    if (!folder.isEmpty() && kept.open(QIODevice::ReadOnly)) return kept.readAll();
    const QByteArray bytes = make();
    if (!folder.isEmpty() && kept.open(QIODevice::WriteOnly)) kept.write(bytes);
    return bytes;
}

// A picture of the library: its bytes and the suffix of its name.
struct Picture {
    QByteArray bytes;
    const char* suffix;
};

// The library: item i holds picture pictureOf(i), stored as a backup stores files (each picture
// written once, its items hard links to it); the records, delivered.
Delivered<NSDeletedFile> StoreLibrary(const QTemporaryDir& backup, int items, const std::vector<Picture>& pictures,
                                      const std::function<size_t(int)>& pictureOf) {
    QDir(backup.path()).mkpath(QStringLiteral("ab"));
    QDir(backup.path()).mkpath(QStringLiteral("pictures"));
    for (size_t p = 0; p < pictures.size(); ++p) {
        QFile f(backup.filePath(QStringLiteral("pictures/%1").arg(p)));
        if (!f.open(QIODevice::WriteOnly) || f.write(pictures[p].bytes) < 0) return {};
    }
    RecordList<NSDeletedFile> files;
    files.reserve(size_t(items));
    const qint64 day0 = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int i = 0; i < items; ++i) {
        const QString id = QStringLiteral("%1").arg(i, 40, 16, QChar(u'0'));
        const size_t p = pictureOf(i);
        std::error_code error;
        std::filesystem::create_hard_link(QFile::encodeName(backup.filePath(QStringLiteral("pictures/%1").arg(p))).toStdString(),
                                          QFile::encodeName(backup.filePath(QStringLiteral("ab/") + id)).toStdString(), error);
        if (error) return {};
        auto file = std::make_shared<NSDeletedFile>();
        file->FileName = QStringLiteral("%1.%2").arg(i + 1, 6, 10, QChar(u'0')).arg(QLatin1String(pictures[p].suffix)).toStdString();
        file->BackUpPath = backup.path().toStdString() + "/";
        file->SHA1 = "AB/" + id.toUpper().toStdString();
        file->Suffix = "*." + std::string(pictures[p].suffix) + ";";
        file->mtime = file->atime = file->ctime = day0 + qint64(i / 50) * 86400;
        files.push_back(std::move(file));
    }
    return Deliver(std::move(files));
}

// The large workload: the photo view over large real-sized pictures, a screen at a time.
int RunLarge(int items, const QString& folder) {
    const auto encoded0 = std::chrono::steady_clock::now();
    std::vector<Picture> pictures;
    const struct {
        QSize size;
        unsigned seed;
        const char *jpeg, *heif;
    } photos[] = {{{4032, 3024}, 1, "photo1.jpg", "photo1.heic"},
                  {{4032, 3024}, 2, "photo2.jpg", "photo2.heic"},
                  {{16000, 4000}, 3, "panorama.jpg", "panorama.heic"}};
    for (const auto& p : photos) {
        pictures.push_back({Kept(folder, p.jpeg, [&] { return PhotoJpeg(PhotoLike(p.size, p.seed)); }), "jpg"});
        pictures.push_back({Kept(folder, p.heif, [&] { return HeicWriter::Encode(PhotoLike(p.size, p.seed)); }), "heic"});
    }
    for (const Picture& p : pictures)
        if (p.bytes.isEmpty()) {
            std::fprintf(stderr, "cannot encode the pictures (no HEVC encoder?)\n");
            return 1;
        }
    std::printf("pictures made in %.1f s: 12 MP JPEG %.1f MB, 12 MP HEIF %.1f MB, panorama JPEG %.1f MB, HEIF %.1f MB\n",
                bench::SecondsSince(encoded0), pictures[0].bytes.size() / 1e6, pictures[1].bytes.size() / 1e6,
                pictures[4].bytes.size() / 1e6, pictures[5].bytes.size() / 1e6);
    QTemporaryDir backup;
    // 12 MP photos, JPEG and HEIF in turn (pictures: a JPEG, then a HEIF, of each photo), and in
    // the middle a series of four panoramas taken one after another: three HEIF, one JPEG.
    const auto pictureOf = [items](int i) -> size_t {
        const int series = i - items / 2;
        if (series >= 0 && series < 4) return series < 3 ? 5 : 4;
        return size_t(i % 4);
    };
    const Delivered<NSDeletedFile> delivery = StoreLibrary(backup, items, pictures, pictureOf);
    if (!delivery) {
        std::fprintf(stderr, "cannot write the library\n");
        return 1;
    }
    int panoramas = 0;
    for (int i = 0; i < items; ++i) panoramas += pictureOf(i) >= 4;
    std::printf("library: %d pictures (%d panoramas)\n", items, panoramas);

    BenchPhotoView view;
    QElapsedTimer clock;
    ShowDelivery(view, {1200, 800}, delivery, clock);
    MediaGridView* grid = view.Grid();
    ThumbnailLoader* loader = view.Thumbnails();
    const auto waitForThumbnails = [loader] {
        while (loader->Pending() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    QCoreApplication::processEvents();
    waitForThumbnails();
    const double firstScreen = clock.nsecsElapsed() / 1e6;
    QScrollBar* bar = grid->verticalScrollBar();
    for (int y = 0; y <= bar->maximum(); y += grid->viewport()->height()) {
        bar->setValue(y);
        QCoreApplication::processEvents();
        waitForThumbnails();
    }
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    waitForThumbnails();
    const double all = clock.nsecsElapsed() / 1e9;
    int shown = 0, failed = 0;
    for (const FileDataPtr& file : view.Model()->AllFiles()) {
        const ThumbnailLoader::State state = loader->Lookup(*file);
        shown += state == ThumbnailLoader::State::Ready;
        failed += state == ThumbnailLoader::State::Failed;
    }
    std::printf("first screen's thumbnails: %.0f ms; every thumbnail: %.1f s (%llu decodes, pool of %d threads)\n",
                firstScreen, all, (unsigned long long)loader->DecodesStarted(), loader->MaxThreads());
    std::printf("thumbnails shown: %d, failed: %d, of %d\n", shown, failed, items);
    std::printf("peak memory: %ld MiB\n", bench::PeakRssMb());
    return 0;
}

// The decode workload: each picture decoded whole and as a thumbnail, `times` times, here.
int RunDecode(int times, const QString& folder) {
    const char* names[] = {"photo1.jpg", "photo1-progressive.jpg", "photo1.heic"};
    const std::function<QByteArray(const QImage&)> encoders[] = {[](const QImage& i) { return PhotoJpeg(i); },
                                                                 [](const QImage& i) { return PhotoJpeg(i, true); },
                                                                 [](const QImage& i) { return HeicWriter::Encode(i); }};
    QTemporaryDir temporary;
    const QDir dir(folder.isEmpty() ? temporary.path() : folder);
    for (int i = 0; i < 3; ++i)
        if (Kept(dir.path(), names[i], [&] { return encoders[i](PhotoLike({4032, 3024}, 1)); }).isEmpty()) return 1;
    for (const char* name : names) {
        const BackupFilePath file = BackupFileDevice::FromText(dir.filePath(QLatin1String(name)), {});
        double whole = 0, thumbnail = 0;
        for (int i = 0; i < times; ++i) {
            whole += bench::Timed([&] { PictureDecoder::Read(file); });
            thumbnail += bench::Timed([&] { PictureDecoder::Thumbnail(file, 2.0); });
        }
        std::printf("12 MP %s: whole %.1f ms, thumbnail %.1f ms (mean of %d)\n", name, whole * 1000 / times,
                    thumbnail * 1000 / times, times);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchApp app(argc, argv);
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    const QString workload = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();  // where the pictures are kept
    if (workload == QStringLiteral("large")) return RunLarge(argc > 2 ? std::max(1, std::atoi(argv[2])) : 200, folder);
    if (workload == QStringLiteral("decode")) return RunDecode(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, folder);
    const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;
    QSize screen(1200, 800);
    if (argc > 2) {
        const QStringList wh = QString::fromLatin1(argv[2]).split(u'x');
        if (wh.size() == 2) screen = QSize(wh[0].toInt(), wh[1].toInt());
    }

    // The library: one small JPEG per item (a few colours), stored as a backup stores files.
    QTemporaryDir backup;
    std::vector<Picture> pictures;
    for (int i = 0; i < 16; ++i) pictures.push_back({Jpeg(i), "jpg"});
    const auto write0 = std::chrono::steady_clock::now();
    const Delivered<NSDeletedFile> delivery = StoreLibrary(backup, items, pictures, [](int i) { return size_t(i % 16); });
    if (!delivery) {
        std::fprintf(stderr, "cannot write the library\n");
        return 1;
    }
    std::printf("library: %d photos, %d days, written in %.1f s\n", items, (items + 49) / 50, bench::SecondsSince(write0));
    // The backup folder's listing is read once, when the first file is looked up; timed apart.
    const auto listed0 = std::chrono::steady_clock::now();
    const auto resolver = BackupFileResolver::ForFolder(delivery->front()->BackUpPath);
    resolver->Resolve(delivery->front()->SHA1);
    std::printf("backup folder listed (one folder of %d files): %.1f ms\n", items, bench::SecondsSince(listed0) * 1000);

    // Delivery to the first painted screen, and to its thumbnails.
    BenchPhotoView view;
    PaintCounter paints;
    QElapsedTimer clock;
    ShowDelivery(view, screen, delivery, clock, &paints);
    MediaGridView* grid = view.Grid();
    ThumbnailLoader* loader = view.Thumbnails();
    const double stored = clock.nsecsElapsed() / 1e6;
    while (paints.paints == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double firstPaint = clock.nsecsElapsed() / 1e6;
    const size_t firstScreen = grid->VisibleFiles().size();
    while (loader->Pending() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double firstThumbs = clock.nsecsElapsed() / 1e6;
    std::printf("delivery stored and shown: %.1f ms; first screen painted: %.1f ms; its %zu thumbnails: %.1f ms\n",
                stored, firstPaint, firstScreen, firstThumbs);
    std::printf("decodes for the first screen: %llu (items on it: %zu)\n", (unsigned long long)loader->DecodesStarted(),
                firstScreen);

    // Top to bottom, three rows a frame.
    QScrollBar* bar = grid->verticalScrollBar();
    const int step = 3 * (grid->CellDelegate()->ItemSize().height() + MediaGridView::kSpacing);
    const quint64 before = loader->DecodesStarted();
    const int paintsBefore = paints.paints;
    size_t maxShown = 0;
    int maxPending = 0, frames = 0;
    const QElapsedTimer scrollClock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    double slowestFrame = 0;
    int slowestAt = 0;
    for (int y = 0; y <= bar->maximum(); y += step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(y);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
        const double ms = frame.nsecsElapsed() / 1e6;
        if (ms > slowestFrame) slowestAt = frames;
        slowestFrame = std::max(slowestFrame, ms);
        const size_t shown = grid->VisibleFiles().size();
        maxShown = std::max(maxShown, shown);
        maxPending = std::max(maxPending, loader->Pending());
        ++frames;
    }
    const double scrollSeconds = scrollClock.nsecsElapsed() / 1e9;
    while (loader->Pending() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const quint64 scrolled = loader->DecodesStarted() - before;
    std::printf("scroll: %d frames in %.2f s (slowest frame %.1f ms, frame %d), %d columns, content %d px\n", frames,
                scrollSeconds, slowestFrame, slowestAt, grid->Columns(), grid->ContentHeight());
    std::printf("items on screen at most: %zu; decodes waiting at most: %d (pool of %d threads); grid paints: %d\n", maxShown,
                maxPending, loader->MaxThreads(), paints.paints - paintsBefore);
    std::printf("decodes started while scrolling: %llu for %d items (%.1f%%)\n", (unsigned long long)scrolled, items,
                100.0 * double(scrolled) / double(items));
    std::printf("peak memory: %ld MiB\n", bench::PeakRssMb());
    return 0;
}
