// media_grid_bench: the photo view over a generated library of 50,000 photos (small JPEG files
// in a backup-like folder, 50 a day). Measures the time from the delivery to the first painted
// screen and to that screen's thumbnails, then scrolls from top to bottom (three rows a frame,
// a frame every 16 ms) and counts the decodes started against the items shown: at no moment
// should more decodes be waiting than the items on screen plus a small margin.
//   media_grid_bench [items] [width]x[height]     (runs on the offscreen platform)
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

#include "BackupFileResolver.h"
#include "BenchMeasure.h"
#include "DeliveredResults.h"
#include "NSLanguage.h"
#include "NSRecoryPhotoView.h"
#include "NSUserDefaults.h"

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

QByteArray Jpeg(int i) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;
    QSize screen(1200, 800);
    if (argc > 2) {
        const QStringList wh = QString::fromLatin1(argv[2]).split(u'x');
        if (wh.size() == 2) screen = QSize(wh[0].toInt(), wh[1].toInt());
    }
    QTemporaryDir defaults;
    NSUserDefaults::SetStorageFile(defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);

    // The library: one small JPEG per item (a few colours), stored as a backup stores files.
    QTemporaryDir backup;
    QDir(backup.path()).mkpath(QStringLiteral("ab"));
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 16; ++i) pictures.push_back(Jpeg(i));
    RecordList<NSDeletedFile> files;
    files.reserve(size_t(items));
    const qint64 day0 = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    const auto write0 = std::chrono::steady_clock::now();
    for (int i = 0; i < items; ++i) {
        const QString id = QStringLiteral("%1").arg(i, 40, 16, QChar(u'0'));
        QFile f(backup.filePath(QStringLiteral("ab/") + id));
        if (!f.open(QIODevice::WriteOnly) || f.write(pictures[size_t(i % 16)]) < 0) {
            std::fprintf(stderr, "cannot write the library\n");
            return 1;
        }
        auto file = std::make_shared<NSDeletedFile>();
        file->FileName = QStringLiteral("%1.jpg").arg(i + 1, 6, 10, QChar(u'0')).toStdString();
        file->BackUpPath = backup.path().toStdString() + "/";
        file->SHA1 = "AB/" + id.toUpper().toStdString();
        file->Suffix = "*.jpg;";
        file->mtime = file->atime = file->ctime = day0 + qint64(i / 50) * 86400;
        files.push_back(std::move(file));
    }
    std::printf("library: %d photos, %d days, written in %.1f s\n", items, (items + 49) / 50, bench::SecondsSince(write0));
    const Delivered<NSDeletedFile> delivery = Deliver(std::move(files));
    // The backup folder's listing is read once, when the first file is looked up; timed apart.
    const auto listed0 = std::chrono::steady_clock::now();
    const auto resolver = BackupFileResolver::ForFolder(delivery->front()->BackUpPath);
    resolver->Resolve(delivery->front()->SHA1);
    std::printf("backup folder listed (one folder of %d files): %.1f ms\n", items, bench::SecondsSince(listed0) * 1000);

    BenchPhotoView view;
    QWidget* page = view.view();
    page->resize(screen);
    page->show();
    QCoreApplication::processEvents();
    MediaGridView* grid = view.Grid();
    ThumbnailLoader* loader = view.Thumbnails();
    PaintCounter paints;
    grid->viewport()->installEventFilter(&paints);
    bench::ResetPeakRss();

    // Delivery to the first painted screen, and to its thumbnails.
    view.StartUpdateUI();
    QElapsedTimer clock;
    clock.start();
    view.AddRecoryFile(delivery);
    view.Refresh();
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
    std::printf("items on screen at most: %zu; decodes waiting at most: %d (pool of %d threads)\n", maxShown, maxPending,
                loader->MaxThreads());
    std::printf("decodes started while scrolling: %llu for %d items (%.1f%%)\n", (unsigned long long)scrolled, items,
                100.0 * double(scrolled) / double(items));
    std::printf("peak memory: %ld MiB\n", bench::PeakRssMb());
    return 0;
}
