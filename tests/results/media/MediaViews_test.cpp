// The media views: records grouped by day (newest first, counted in the headers), ticks by file,
// by day and in full with what the view reports, the search on the file name, the two tabs of
// the attachment view, clicks on the grid, thumbnails made only for what is on screen, and the
// save read back byte for byte (voice converted or kept by what it really is; failures counted).
// A name of markup longer than widgets are given shows its beginning, as its characters, in the
// grid and in the preview's title. A save lists and opens nothing through a folder of the backup
// that is a link.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

#include "AudPlay.h"
#include "MediaExport.h"
#include "MediaPreviews.h"
#include "MediaTestSupport.h"
#include "NSLanguage.h"
#include "NSRecoryAttachmentView.h"
#include "NSRecoryPhotoView.h"
#include "NSRecoryVideoView.h"
#include "NSUserDefaults.h"
#include "OpenWatch.h"
#include "PaintedInk.h"
#include "PhotoPreView.h"
#include "PictureDecoder.h"
#include "PlainText.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"
#include "RecoryDataType.h"
#include "StandInHelpers.h"
#include "TestWaits.h"
#include "ViewTestSupport.h"
#include "WritingDirection.h"

namespace {
constexpr qint64 kArabic = 7;

// A view whose loading text key can be read.
template <class View>
class Shown : public View {
public:
    using View::View;
    using NSRecoryCategoryView::LoadingKey;
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A day's header text: the day and its count, each isolated in its own writing direction.
QString DayTitle(const char* day, int count) {
    return WritingDirection::Isolate(day) + " (" + WritingDirection::Isolate(QString::number(count)) + ")";
}

QStringList DayTitles(const MediaDayModel& model) {
    QStringList titles;
    for (int d = 0; d < model.rowCount(); ++d) titles << model.index(d, 0).data().toString();
    return titles;
}

QStringList Names(const FileDataList& files) {
    QStringList names;
    for (const auto& f : files) names << f->Name();
    return names;
}

const NSFileData* Named(const MediaDayModel& model, const QString& name) {
    for (const auto& f : model.AllFiles())
        if (f->Name() == name) return f.get();
    return nullptr;
}
}  // namespace

class MediaViewsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void daysNewestFirstWithCounts();
    void ticksByFileDayAndAll();
    void searchNarrowsEveryTab();
    void attachmentTabs();
    void gridClicksTickAndOpen();
    void dayHeaderReadsFromItsBox();
    void thumbnailsOnlyForWhatIsShown();
    void saveReadsBackByteForByte();
    void saveNeitherListsNorOpensAFolderThatIsALink();
    void weChatVoiceSavedAsMp3();
    void longMarkupNameShowsItsBeginning();

private:
    QTemporaryDir m_defaults;
};

void MediaViewsTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void MediaViewsTest::daysNewestFirstWithCounts() {
    MediaBackup backup;
    Shown<NSRecoryPhotoView> view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester tester(view.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.StartUpdateUI();
    QCOMPARE(view.Model()->rowCount(), 0);
    // Two deliveries add up; a day of an earlier year comes last.
    view.AddRecoryFile(Files({backup.Store("000001.jpg", "a", "2025-05-18"), backup.Store("000002.jpg", "b", "2024-12-31"),
                              backup.Store("000003.png", "c", "2025-05-18")}));
    view.AddRecoryFile(Files({backup.Store("000004.jpg", "d", "2025-06-01")}));
    QVERIFY(view.isUpDateUI());
    view.RefreshNow();
    QCOMPARE(d.counts, (std::vector<std::pair<qint64, quint64>>{{RecoryDataType::Photo, 4}}));
    QCOMPARE(DayTitles(*view.Model()),
             (QStringList{DayTitle("2025-06-01", 1), DayTitle("2025-05-18", 2), DayTitle("2024-12-31", 1)}));
    QCOMPARE(Names(view.Model()->DayFiles(1)), (QStringList{"000001.jpg", "000003.png"}));  // arrival order
    QCOMPARE(view.AllSelectNum(), quint64(4));
    QVERIFY(view.LoadingKey().isEmpty());

    // An empty delivery reports 0 and shows "ScanNotData"; ClearData drops the earlier scan.
    Shown<NSRecoryVideoView> video;
    video.setDelegate(&d);
    video.StartUpdateUI();
    QCOMPARE(video.LoadingKey(), QStringLiteral("ScanLoading"));
    video.AddRecoryFile(Files({}));
    video.RefreshNow();
    QCOMPARE(d.counts.back(), (std::pair<qint64, quint64>{RecoryDataType::Video, 0}));
    QCOMPARE(video.LoadingKey(), QStringLiteral("ScanNotData"));
    view.ClearData();
    QCOMPARE(view.Model()->rowCount(), 0);
    QCOMPARE(view.Model()->FullCount(), size_t(0));
}

void MediaViewsTest::ticksByFileDayAndAll() {
    MediaBackup backup;
    Shown<NSRecoryPhotoView> view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    view.StartUpdateUI();
    view.AddRecoryFile(Files({backup.Store("000001.jpg", "a", "2025-05-18"), backup.Store("000002.jpg", "b", "2025-05-18"),
                              backup.Store("000003.jpg", "c", "2025-05-17")}));
    view.RefreshNow();
    MediaDayModel& m = *view.Model();
    const NSFileData* one = Named(m, "000001.jpg");
    const NSFileData* two = Named(m, "000002.jpg");
    const NSFileData* three = Named(m, "000003.jpg");
    const QModelIndex day18 = m.index(0, 0);

    view.TickFile(0, one, true);
    QVERIFY(!day18.data(MediaDayModel::TickedRole).toBool());  // one of two: the day stays clear
    view.TickFile(0, one, true);                               // already ticked: nothing reported
    QCOMPARE(d.allSelect, (std::vector<bool>{false}));
    view.TickFile(0, two, true);
    QVERIFY(day18.data(MediaDayModel::TickedRole).toBool());
    view.TickDay(0, QStringLiteral("2025-05-17"), true);
    QCOMPARE(d.allSelect.back(), true);
    QCOMPARE(Names(m.Ticked()), (QStringList{"000001.jpg", "000002.jpg", "000003.jpg"}));
    view.TickFile(0, one, false);  // clears only that file and its day
    QVERIFY(!day18.data(MediaDayModel::TickedRole).toBool());
    QVERIFY(m.isTicked(two));
    QCOMPARE(d.allSelect.back(), false);
    view.TickDay(0, QStringLiteral("2025-05-18"), true);  // ticked again, moved to the end
    QCOMPARE(Names(m.Ticked()), (QStringList{"000003.jpg", "000001.jpg", "000002.jpg"}));

    // A day's header ticks what the search shows of it; AllSelect ticks everything without a report.
    view.ClearSelect();
    QCOMPARE(view.TickedCount(), size_t(0));
    view.SearchKey(QStringLiteral("0002"));
    view.TickDay(0, QStringLiteral("2025-05-18"), true);
    QCOMPARE(Names(m.Ticked()), (QStringList{"000002.jpg"}));
    const size_t reports = d.allSelect.size();
    view.AllSelect();
    QCOMPARE(view.TickedCount(), size_t(3));
    QCOMPARE(d.allSelect.size(), reports);
    QVERIFY(view.isSelectData());
    QVERIFY(three && m.isTicked(three));
}

void MediaViewsTest::searchNarrowsEveryTab() {
    MediaBackup backup;
    Shown<NSRecoryAttachmentView> view(RecoryDataType::SMSAttachment);
    view.StartUpdateUI();
    RecoryMedia media{Files({backup.Store("000001.jpg", "a", "2025-05-18"), backup.Store("000012.png", "b", "2025-05-17")}),
                      Files({backup.Store("000001.pdf", "c", "2025-05-18"), backup.Store("000002.vcf", "d", "2025-05-16")})};
    view.AddRecoryFile(media);
    view.RefreshNow();
    view.SearchKey(QStringLiteral("0000 1"));  // no match anywhere: empty grids
    QCOMPARE(view.Model(0)->rowCount() + view.Model(1)->rowCount(), 0);
    view.SearchKey(QStringLiteral("000001."));
    QCOMPARE(DayTitles(*view.Model(0)), QStringList{DayTitle("2025-05-18", 1)});
    QCOMPARE(DayTitles(*view.Model(1)), QStringList{DayTitle("2025-05-18", 1)});
    view.SearchKey(QStringLiteral(".PDF"));  // capitals find lower-case names
    QCOMPARE(view.GetSearchKey(), QStringLiteral(".pdf"));
    QCOMPARE(view.Model(0)->rowCount(), 0);
    QCOMPARE(DayTitles(*view.Model(1)), QStringList{DayTitle("2025-05-18", 1)});
    view.SearchKey(QString());
    QCOMPARE(view.Model(0)->ShownCount() + view.Model(1)->ShownCount(), size_t(4));
    QCOMPARE(view.GetSearchKey(), QString());
}

void MediaViewsTest::attachmentTabs() {
    MediaBackup backup;
    Shown<NSRecoryAttachmentView> view(RecoryDataType::WhatsAppAttachment);
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    view.StartUpdateUI();
    view.AddRecoryFile(RecoryMedia{Files({backup.Store("000001.jpg", "a", "2025-05-18")}), Files({})});
    view.RefreshNow();
    QCOMPARE(d.counts.back(), (std::pair<qint64, quint64>{RecoryDataType::WhatsAppAttachment, 1}));
    QCOMPARE(view.TabCount(), 2);
    QCOMPARE(view.Segment(0)->text(), QStringLiteral("Pictures"));
    QCOMPARE(view.Segment(1)->text(), QStringLiteral("Other media"));
    // The other tab has nothing: its no-data text stands in for its grid.
    const auto pages = [&](int tab) { return static_cast<QStackedLayout*>(view.Grid(tab)->parentWidget()->layout()); };
    QCOMPARE(pages(1)->currentWidget(), static_cast<QWidget*>(view.TabAt(1).noData));
    QCOMPARE(view.TabAt(1).noData->text(), QStringLiteral("No data found"));
    QCOMPARE(pages(0)->currentWidget(), static_cast<QWidget*>(view.Grid(0)));
    view.Segment(1)->click();
    QCOMPARE(view.SelectedTab(), 1);

    // Each tab ticks on its own; the count is of both; AllSelect ticks both.
    Shown<NSRecoryAttachmentView> both(RecoryDataType::SMSAttachment);
    both.setDelegate(&d);
    both.StartUpdateUI();
    both.AddRecoryFile(RecoryMedia{Files({backup.Store("000001.jpg", "a", "2025-05-18")}),
                                   Files({backup.Store("000001.mov", "m", "2025-05-18"), backup.Store("000002.txt", "t", "2025-05-18")})});
    both.RefreshNow();
    QCOMPARE(both.AllSelectNum(), quint64(3));
    both.TickDay(1, QStringLiteral("2025-05-18"), true);
    QCOMPARE(both.Model(0)->TickedCount(), size_t(0));
    QCOMPARE(both.Model(1)->TickedCount(), size_t(2));
    QCOMPARE(d.allSelect.back(), false);
    both.TickFile(0, both.Model(0)->AllFiles().front().get(), true);
    QCOMPARE(d.allSelect.back(), true);
    both.ClearSelect();
    QVERIFY(!both.isSelectData());
    both.AllSelect();
    QCOMPARE(both.TickedCount(), size_t(3));
}

void MediaViewsTest::gridClicksTickAndOpen() {
    MediaBackup backup;
    Shown<NSRecoryVideoView> view;
    view.view()->resize(600, 400);
    view.StartUpdateUI();
    view.AddRecoryFile(Files({backup.Store("000001.mov", "m", "2025-05-18"), backup.Store("000002.mp4", "n", "2025-05-18")}));
    view.RefreshNow();
    view.view()->show();
    MediaGridView* grid = view.Grid();
    QVERIFY(QTest::qWaitForWindowExposed(view.view(), TestWaits::Ms()));
    QCOMPARE(grid->Columns(), 4);  // 125-wide cells with 10 between, in 600 less the margins

    struct Case {
        const char* what;
        int direction;
    } cases[] = {{"left to right", 0}, {"right to left", 1}};
    for (const Case& c : cases) {
        NSLanguage::shareInstance().setLanguage(c.direction == 1 ? kArabic : NSLanguage::kEnglish);
        view.ClearSelect();
        const QModelIndex day = view.Model()->index(0, 0);
        const QModelIndex first = view.Model()->index(0, 0, day);
        const bool rtl = c.direction == 1;
        // The header's box ticks the whole day.
        grid->ClickAt(MediaCellDelegate::HeaderBoxRect(grid->visualRect(day), rtl).center());
        QVERIFY2(view.Model()->isDayTicked(QStringLiteral("2025-05-18")), c.what);
        // An item's name clears its tick; in right to left the box stands at the right.
        const QRect cell = grid->visualRect(first);
        QVERIFY2(rtl ? cell.right() > grid->viewport()->width() - 20 : cell.left() < 20, c.what);
        grid->ClickAt(grid->CellDelegate()->NameRect(cell, rtl).center());
        QVERIFY2(!view.Model()->isTicked(view.Model()->File(first)), c.what);
        QCOMPARE(grid->indexAt(cell.center() + QPoint(0, 200)), QModelIndex());  // below the last row
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// A day's header reads from its box in the language's direction: the day next to the box, its
// count after it. Painted, a day whose count grows keeps its date where it was; only the count's
// side of the header changes.
void MediaViewsTest::dayHeaderReadsFromItsBox() {
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        MediaBackup backup;
        Shown<NSRecoryPhotoView> view;
        view.view()->resize(600, 400);
        view.StartUpdateUI();
        view.AddRecoryFile(Files({backup.Store("000001.jpg", "a", "2025-05-18")}));
        view.RefreshNow();
        view.view()->show();
        MediaGridView* grid = view.Grid();
        const QRect header = grid->visualRect(view.Model()->index(0, 0));
        const QImage one = grid->viewport()->grab(header).toImage();
        for (int i = 2; i <= 12; ++i)
            view.AddRecoryFile(Files({backup.Store("0000" + std::to_string(10 + i) + ".jpg", "x", "2025-05-18")}));
        view.RefreshNow();
        QCoreApplication::processEvents();
        const QImage twelve = grid->viewport()->grab(header).toImage();

        QFont font = grid->font();
        font.setPixelSize(13);
        const QString title = view.Model()->index(0, 0).data().toString();
        const QRect titleArea = MediaCellDelegate::HeaderTitleRect(header.translated(-header.topLeft()), c.rightToLeft,
                                                                   MediaCellDelegate::HeaderTitleWidth(title, font));
        const InkSpan ink = InkColumns(one, titleArea, one.pixelColor(titleArea.center().x(), titleArea.top()));
        QVERIFY2(!ink.empty(), c.Name());
        const int dateWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("2025-05-18"));
        const std::vector<int> changed = ChangedColumns(one, twelve);
        QVERIFY2(!changed.empty(), c.Name());
        for (const int x : changed)
            QVERIFY2(c.rightToLeft ? x < ink.last - dateWidth : x > ink.first + dateWidth,
                     c.Name() + " x " + QByteArray::number(x));
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void MediaViewsTest::thumbnailsOnlyForWhatIsShown() {
    MediaBackup backup;
    Shown<NSRecoryPhotoView> view;
    view.view()->resize(700, 420);
    view.StartUpdateUI();
    RecordList<NSDeletedFile> files;
    const QByteArray jpeg = MediaBackup::Picture({400, 300});
    for (int i = 0; i < 400; ++i) {
        const QString day = QStringLiteral("2025-05-%1").arg(1 + i / 40, 2, 10, QChar(u'0'));
        files.push_back(backup.Store(QStringLiteral("%1.jpg").arg(i, 6, 10, QChar(u'0')).toStdString(), jpeg,
                                     day.toLatin1().constData()));
    }
    files.push_back(backup.Missing("999999.jpg", "2025-06-01"));   // newest: first on screen
    files.push_back(backup.Store("999998.jpg", "not a picture", "2025-06-01"));
    view.AddRecoryFile(Deliver(std::move(files)));
    view.RefreshNow();
    view.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.view(), TestWaits::Ms()));
    ThumbnailLoader* loader = view.Thumbnails();
    const FileDataList shown = view.Grid()->VisibleFiles();
    QVERIFY(!shown.empty() && shown.size() < 40);
    QTRY_VERIFY_WITH_TIMEOUT(loader->Pending() == 0, kPictureWait);
    QVERIFY2(loader->DecodesStarted() <= shown.size(), QByteArray::number(loader->DecodesStarted()));
    QImage thumb;
    QCOMPARE(loader->Lookup(*shown.at(0), nullptr), ThumbnailLoader::State::Failed);  // missing
    QCOMPARE(loader->Lookup(*shown.at(1), nullptr), ThumbnailLoader::State::Failed);  // not a picture
    QCOMPARE(loader->Lookup(*shown.at(2), &thumb), ThumbnailLoader::State::Ready);
    QCOMPARE(thumb.deviceIndependentSize().toSize(), QSize(109, 82));  // 400x300 fitted into 109x124
    // A thumbnail that arrives repaints its own cell, and nothing when it is not on screen.
    struct PaintedRects : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } paints;
    QCoreApplication::processEvents();
    view.Grid()->viewport()->installEventFilter(&paints);
    emit loader->Ready(shown.at(2)->StoreKey());
    QTRY_VERIFY_WITH_TIMEOUT(!paints.painted.isEmpty(), TestWaits::Ms());
    const QRect cell = view.Grid()->visualRect(view.Model()->FileIndex(shown.at(2).get()));
    QCOMPARE(paints.painted, QRegion(cell & view.Grid()->viewport()->rect()));
    paints.painted = {};
    const FileDataList all = view.Model()->AllFiles();
    const auto offScreen = std::find_if(all.begin(), all.end(), [&](const FileDataPtr& f) {
        return std::none_of(shown.begin(), shown.end(), [&](const FileDataPtr& s) { return s->StoreKey() == f->StoreKey(); });
    });
    QVERIFY(offScreen != all.end());
    emit loader->Ready((*offScreen)->StoreKey());
    QTest::qWait(50);
    QVERIFY(paints.painted.isEmpty());
    view.Grid()->viewport()->removeEventFilter(&paints);
    QCOMPARE(PictureDecoder::ThumbnailSize({1000, 2000}), QSizeF(62, 124));
    QCOMPARE(PictureDecoder::ThumbnailSize({2000, 1000}), QSizeF(109, 54.5));

    // Scrolling to the end asks only for the last screen; a new scan drops late results.
    view.Grid()->verticalScrollBar()->setValue(view.Grid()->verticalScrollBar()->maximum());
    const FileDataList last = view.Grid()->VisibleFiles();
    QTRY_COMPARE_WITH_TIMEOUT(loader->Lookup(*last.back(), nullptr), ThumbnailLoader::State::Ready, kPictureWait);
    QTRY_VERIFY_WITH_TIMEOUT(loader->Pending() == 0, kPictureWait);
    QVERIFY(loader->DecodesStarted() <= shown.size() + last.size());
    // Results of requests withdrawn by a new scan are dropped, also those already decoding.
    view.view()->hide();  // no paint asks for thumbnails now
    loader->Clear();
    QSignalSpy ready(loader, &ThumbnailLoader::Ready);
    loader->SetWanted(shown);
    QCOMPARE(loader->Pending(), int(shown.size()));
    loader->Clear();
    QVERIFY(loader->WaitForDone(kPictureWait));
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 0);
    QCOMPARE(loader->Lookup(*shown.at(2), nullptr), ThumbnailLoader::State::Loading);

    // A worker that finds only withdrawn requests after its last decodes is done: waiting for the
    // loader ends then, not at its bound.
    ThumbnailLoader one(nullptr, 1);
    QVERIFY(all.size() > 8);  // more than a worker takes at once
    one.SetWanted(all);    // the worker takes a few, the rest wait
    one.SetWanted({});     // and are withdrawn
    QVERIFY(one.WaitForDone(kPictureWait));
}

void MediaViewsTest::saveReadsBackByteForByte() {
    MediaBackup backup;
    const QByteArray big(3 * 1024 * 1024 + 17, 'x');  // streamed in pieces
    const QByteArray silk = QByteArray(1, '\x02') + "#!SILK_V3" + QByteArray(40, '\x11');
    const QByteArray amr = QByteArray::fromHex("3c48f5") + QByteArray(30, '\x07');  // headerless AMR
    const QByteArray m4a = QByteArray::fromHex("00000020") + "ftypM4A " + QByteArray(20, '\x01');
    const QByteArray nulSilk = QByteArray(1, '\0') + "#!SILK_V3";  // the NUL ends the search: not SILK
    const QByteArray caf = QByteArray("caff\0\x01\0\0desc", 12) + QByteArray(40, '\x02');  // not AMR: kept as it is

    Shown<NSRecoryAttachmentView> view(RecoryDataType::WXAttachment);
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    view.StartUpdateUI();
    view.AddRecoryFile(RecoryMedia{
        Files({backup.Store("000001.jpg", MediaBackup::Picture({64, 48}), "2025-05-18"), backup.Store("000002.png", big, "2025-05-17")}),
        Files({backup.Store("000001.aud", silk, "2025-05-18"), backup.Store("000002.aud", amr, "2025-05-18"),
               backup.Store("000003.aud", m4a, "2025-05-17"), backup.Store("000004.aud", nulSilk, "2025-05-17"),
               backup.Store("000006.aud", caf, "2025-05-17"), backup.Missing("000005.mov", "2025-05-16")})});
    view.RefreshNow();
    MediaExport::SetSilkToMp3([](const BackupFilePath& source, int descriptor) {
        const QByteArray bytes = "MP3 of " + QByteArray::fromStdString(source.path.filename());
        return ::write(descriptor, bytes.constData(), size_t(bytes.size())) == bytes.size();
    });

    view.AllSelect();
    std::unique_ptr<RecoryExport> all = view.SaveSnapshot();
    QVERIFY(all);
    QTemporaryDir out;
    QCOMPARE(RunExport(*all, out.path(), &d), 1);  // the missing video
    QCOMPARE(d.progress.size(), size_t(8));
    QCOMPARE(d.progress.back(), (std::pair<int, int>{8, 8}));
    const QString folder = out.filePath(QStringLiteral("WeChat Attachments"));
    QCOMPARE(FilesIn(folder), (QStringList{"000001.jpg", "000001.mp3", "000002.amr", "000002.png", "000003.m4a",
                                           "000004.amr", "000006.caf"}));
    const struct {
        const char* name;
        QByteArray bytes;
    } expected[] = {{"000001.jpg", MediaBackup::Picture({64, 48})},
                    {"000002.png", big},
                    {"000002.amr", "#!AMR\n" + amr},
                    {"000003.m4a", m4a},
                    {"000004.amr", "#!AMR\n" + nulSilk},
                    {"000006.caf", caf}};
    for (const auto& e : expected) QVERIFY2(ReadAll(folder + u'/' + QLatin1String(e.name)) == e.bytes, e.name);
    QVERIFY(ReadAll(folder + QStringLiteral("/000001.mp3")).startsWith("MP3 of "));

    // A part ticked: in ticking order; a converter that fails after writing a part is counted and
    // leaves no file.
    MediaExport::SetSilkToMp3([](const BackupFilePath&, int descriptor) { return ::write(descriptor, "MP3", 3) < 0; });
    view.ClearSelect();
    view.TickFile(1, Named(*view.Model(1), "000001.aud"), true);
    view.TickFile(0, Named(*view.Model(0), "000002.png"), true);
    QTemporaryDir part;
    d.progress.clear();
    QCOMPARE(RunExport(*view.SaveSnapshot(), part.path(), &d), 1);
    QCOMPARE(d.progress, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));
    QCOMPARE(FilesIn(part.filePath(QStringLiteral("WeChat Attachments"))), QStringList{"000002.png"});
    MediaExport::SetSilkToMp3({});

    // The photo view saves what is ticked, unchanged, into "Photos"; stopping ends the save, and
    // the copy under way with it: the second photo, whose copy asks after the stop, is not left.
    Shown<NSRecoryPhotoView> photos;
    photos.StartUpdateUI();
    photos.AddRecoryFile(Files({backup.Store("000001.jpg", "one", "2025-05-18"), backup.Store("000002.jpg", "two", "2025-05-18"),
                                backup.Store("000003.jpg", "three", "2025-05-18")}));
    photos.RefreshNow();
    photos.AllSelect();
    QTemporaryDir stopped;
    RecordingUpdateDelegate stopper;
    stopper.stopAfter = 2;
    QCOMPARE(RunExport(*photos.SaveSnapshot(), stopped.path(), &stopper), 0);
    QCOMPARE(FilesIn(stopped.filePath(QStringLiteral("Photos"))), QStringList{"000001.jpg"});
    QCOMPARE(ReadAll(stopped.filePath(QStringLiteral("Photos/000001.jpg"))), QByteArray("one"));
    photos.ClearSelect();
    QVERIFY(!photos.SaveSnapshot());
}

// A save reads each file beneath the backup's folder: a folder of the backup that is a link to a
// folder elsewhere is neither listed nor opened, and its file is counted as not saved, while the
// others are saved as before. Before, the save's lookup of the file listed the folder outside.
void MediaViewsTest::saveNeitherListsNorOpensAFolderThatIsALink() {
    MediaBackup backup;
    QTemporaryDir outside;
    const auto inside = backup.Store("000001.jpg", "inside", "2025-05-18");
    const auto linked = backup.StoreBehindLink("000002.jpg", "outside", outside.path(), "2025-05-18");
    OpenWatch watch(QFile::encodeName(outside.path()).toStdString());
    QVERIFY(watch.Watching());
    Shown<NSRecoryPhotoView> photos;
    photos.StartUpdateUI();
    photos.AddRecoryFile(Files({inside, linked}));
    photos.RefreshNow();
    photos.AllSelect();
    QTemporaryDir out;
    QCOMPARE(RunExport(*photos.SaveSnapshot(), out.path()), 1);
    QCOMPARE(FilesIn(out.filePath(QStringLiteral("Photos"))), QStringList{"000001.jpg"});
    QCOMPARE(ReadAll(out.filePath(QStringLiteral("Photos/000001.jpg"))), QByteArray("inside"));
    QVERIFY(!watch.FolderReached());
    QVERIFY(watch.Opened().empty());
}

// A real WeChat voice (SILK) through the voice converter: saved as an MP3 of its own name. Only
// a machine without Node.js cannot decode it; anything else that fails the export fails here.
void MediaViewsTest::weChatVoiceSavedAsMp3() {
    if (!standin::HasNode()) QSKIP("Node.js is not installed (the package nodejs)");
    QFile sample(QStringLiteral(RECORY_SILK_TESTDATA "/wechat-voice.silk"));
    QVERIFY2(sample.open(QIODevice::ReadOnly), "SILK test data missing from tests/data/silk");
    MediaBackup backup;
    Shown<NSRecoryAttachmentView> view(RecoryDataType::WXAttachment);
    view.StartUpdateUI();
    view.AddRecoryFile(RecoryMedia{Files({}), Files({backup.Store("000001.aud", sample.readAll(), "2025-05-18")})});
    view.RefreshNow();
    view.AllSelect();
    MediaExport::SetSilkToMp3({});  // the export's own converter
    QTemporaryDir out;
    // A failure says where and why (the voice driver's reason: no helper, a decode error, ...).
    const QString failed =
        ExportFailures(*view.SaveSnapshot(), out.path(), [] { return AudPlay::shareInstance().LastError(); });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString mp3 = out.filePath(QStringLiteral("WeChat Attachments/000001.mp3"));
    QCOMPARE(FilesIn(out.filePath(QStringLiteral("WeChat Attachments"))), QStringList{"000001.mp3"});
    const QByteArray bytes = ReadAll(mp3);
    QVERIFY(bytes.size() > 1000);
    QVERIFY(bytes.startsWith("ID3") || (uchar(bytes[0]) == 0xFF && (uchar(bytes[1]) & 0xE0) == 0xE0));
}

// A photo named with markup and more characters than widgets are given: its item in the grid holds
// the name's beginning and the mark, the grid paints, and the preview's title (its label and the
// window's title) shows the characters of that beginning, the markup as it stands.
void MediaViewsTest::longMarkupNameShowsItsBeginning() {
    MediaBackup backup;
    const std::string name = "<b>IMG</b>" + std::string(size_t(PlainText::kShownLength), 'x') + ".png";
    Shown<NSRecoryPhotoView> view;
    view.view()->resize(600, 400);
    view.StartUpdateUI();
    view.AddRecoryFile(Files({backup.Store(name, MediaBackup::Picture({20, 10}, "PNG"), "2025-05-18")}));
    view.RefreshNow();
    view.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.view(), TestWaits::Ms()));
    const QString shown = PlainText::ShownUtf8(name);
    QVERIFY(shown.startsWith(QStringLiteral("<b>IMG</b>xxx")) && shown.size() == PlainText::kShownLength);
    const QModelIndex item = view.Model()->index(0, 0, view.Model()->index(0, 0));
    QCOMPARE(item.data().toString(), shown);
    QVERIFY(!view.Grid()->viewport()->grab().isNull());

    QVERIFY(MediaPreviews::OpenPhotoItem(*view.Model()->File(item)));
    PhotoPreView& preview = PhotoPreView::shareInstance();
    QCOMPARE(preview.Title(), shown);
    QCOMPARE(preview.Window()->windowTitle(), shown);
    int titles = 0;
    for (const QLabel* label : preview.Window()->findChildren<QLabel*>())
        if (label->text() == shown) titles += label->textFormat() == Qt::PlainText ? 1 : 100;
    QCOMPARE(titles, 1);  // one title label, and it reads no markup
    MediaPreviews::CloseAll();
}

RECORY_QTEST_MAIN(MediaViewsTest)
#include "MediaViews_test.moc"
