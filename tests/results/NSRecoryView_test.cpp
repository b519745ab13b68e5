// The results page against fake category views and a fake scan engine whose worker runs on
// another thread: results reach their views, progress follows the scan's states, pause and stop,
// the sidebar's rows, counts and labels too long for their row, selection across rows, heads and
// the device-name box, and the show-deleted box and search field per kind.
#include <QAbstractItemModelTester>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "FakeRecory.h"
#include "NSLanguage.h"
#include "NSRecoryTypeListCell.h"
#include "NSRecoryView.h"
#include "NSUserDefaults.h"
#include "PaintedInk.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"
#include "RecoryDataType.h"
#include "TestWaits.h"
#include "ViewAlpha.h"
#include "WritingDirection.h"

namespace {
constexpr int kWaitMs = TestWaits::Ms();  // upper bound for a result to arrive; never a timing claim

struct Page {
    FakeScanEngine engine;
    RecoryViewFactory factory = FakeFactory();
    NSRecoryView page{engine, factory};
    std::unique_ptr<QAbstractItemModelTester> tester;

    Page() {
        page.view()->resize(1000, 680);
        tester = std::make_unique<QAbstractItemModelTester>(page.TypeListModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    FakeCategoryView* View(qint64 kind) const { return static_cast<FakeCategoryView*>(page.CategoryView(kind)); }
    QString ProgressText() const { return page.ProgressBar()->scanningText()->text(); }
    std::vector<qint64> RowTypes() const {
        std::vector<qint64> types;
        for (const auto& row : page.TypeListModel()->Rows()) types.push_back(row.Type);
        return types;
    }
    bool Checked(qint64 type) const {
        for (const auto& row : page.TypeListModel()->Rows())
            if (row.Type == type) return row.isChecked;
        return false;
    }
    // A scan that delivers nothing and ends at once.
    void ScanToEnd(const SelectionArray& selection) {
        engine.script = nullptr;
        page.StartScan(std::make_shared<DeviceInfo>(), selection);
        QTRY_VERIFY_WITH_TIMEOUT(page.ProgressBar()->isHidden(), kWaitMs);
    }
};

template <typename T>
Delivered<T> One() {
    return Deliver<T>({std::make_shared<T>()});
}
}  // namespace

class NSRecoryViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyResultReachesItsView();
    void progressTextFollowsTheScanStates_data();
    void progressTextFollowsTheScanStates();
    void pauseThenStopReachesTheFinishedState();
    void sidebarRowsFollowTheSelection_data();
    void sidebarRowsFollowTheSelection();
    void countTexts_data();
    void countTexts();
    void rowLayoutMirrorsRightToLeft();
    void countStandsAtTheLabelsEnd();
    void longLabelKeepsItsCountAndIsCutAtItsEnd();
    void countsWidenTheSidebarWhileThePageHasRoom();
    void selectionPropagatesBetweenRowsHeadsAndDeviceBox();
    void filterAndSearchFollowTheKindOnScreen();
    void secondScanStartsFromEmpty();

private:
    QTemporaryDir m_settings;
};

void NSRecoryViewTest::initTestCase() { NSUserDefaults::SetStorageFile(m_settings.filePath("defaults.ini")); }

void NSRecoryViewTest::everyResultReachesItsView() {
    Page p;
    p.engine.script = [](FakeScanEngine& e) {
        e.Post([](ScanFileDelegate& d) { d.ScanPhoto(One<NSDeletedFile>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanVideo(One<NSDeletedFile>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanSMSAttachment(One<NSDeletedFile>(), One<NSDeletedFile>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanMemoAttachment(One<NSDeletedFile>(), One<NSDeletedFile>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanMusic(One<NSDeletedFile>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanSMS(std::make_shared<const SmsDictionary>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanCallLog(One<NSCallLogData>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanContact(One<NSContactData>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanBookmarks(One<NSBookmarksData>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanReminders(One<NSMemoData>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanMemo(One<NSRemindersData>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanCalendar(One<NSCalendarData>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanWXAddressBook(nullptr); });  // after a stop
        e.Post([](ScanFileDelegate& d) { d.ScanWXChat(One<NSWxChatAccount>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanWXChat(One<NSWxChatAccount>()); });  // a second account
        e.Post([](ScanFileDelegate& d) { d.ScanWXAttachment(One<NSDeletedFile>(), One<NSDeletedFile>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanWhatsApp(One<NSWhatsAppAccount>()); });
        e.Post([](ScanFileDelegate& d) { d.ScanWhatsAppAttachment(One<NSDeletedFile>(), One<NSDeletedFile>()); });
    };
    std::vector<int> all(17);
    for (int k = 0; k < 17; ++k) all[size_t(k)] = k;
    SelectionArray selection(17, "1");
    p.page.StartScan(std::make_shared<DeviceInfo>(), selection);
    QTRY_VERIFY_WITH_TIMEOUT(p.page.ProgressBar()->isHidden(), kWaitMs);

    // The variant index each kind's delivery must have.
    const std::pair<qint64, size_t> expected[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 2}, {6, 3}, {7, 4}, {8, 5},
        {9, 6}, {10, 7}, {11, 8}, {12, 9}, {13, 10}, {14, 1}, {15, 11}, {16, 1}};
    for (const auto& [kind, shape] : expected) {
        FakeCategoryView* v = p.View(kind);
        QCOMPARE(v->startUpdateUI, 1);
        const size_t deliveries = kind == RecoryDataType::WXChat ? 2 : 1;
        QVERIFY2(v->deliveries.size() == deliveries, qPrintable(QString("kind %1").arg(kind)));
        QCOMPARE(v->deliveries.front().index(), shape);
    }
    QVERIFY(!RecoryResultsAs<RecoryMedia>(p.View(2)->deliveries.front()).media->empty());
    // Each view shows its results on its next refresh and the sidebar shows the count.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& row : p.page.TypeListModel()->Rows())
                if (!row.isTypeHead && row.nNum != 1) return false;
            return true;
        }(),
        kWaitMs);
    QCOMPARE(p.page.TypeListModel()->Rows().size(), size_t(20));
}

void NSRecoryViewTest::progressTextFollowsTheScanStates_data() {
    QTest::addColumn<bool>("isScan");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("text");
    QTest::newRow("running") << true << true << QStringLiteral("step 2 of 5");
    QTest::newRow("stopping") << true << false << Localized("StopRecover");
    QTest::newRow("complete") << false << true << Localized("ScanComplete");
    QTest::newRow("stopped") << false << false << Localized("ScanStop");
}

void NSRecoryViewTest::progressTextFollowsTheScanStates() {
    QFETCH(bool, isScan);
    QFETCH(bool, active);
    QFETCH(QString, text);
    Page p;
    p.engine.script = [](FakeScanEngine& e) {
        e.Post([](ScanFileDelegate& d) { d.Scanning(40, 100, "step 2 of 5"); });
        e.Hold();
    };
    p.page.StartScan(std::make_shared<DeviceInfo>(), SelectionOf({5}));
    QCOMPARE(p.ProgressText(), Localized("ScanLoading"));
    p.engine.WaitUntilHolding();
    QVERIFY(p.page.isProgressTimerRunning());
    QCoreApplication::processEvents();  // the progress message
    p.engine.forcedFlags = {isScan, active};
    p.page.UpdataSearchProgress();
    QCOMPARE(p.ProgressText(), text);
    QCOMPARE(p.page.ProgressBar()->getProgress(), active ? 40.0 : 0.0);  // a title alone empties the bar
    p.engine.forcedFlags.reset();
    p.engine.ReleaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(p.page.ProgressBar()->isHidden(), kWaitMs);
    QVERIFY(!p.page.isProgressTimerRunning());
}

void NSRecoryViewTest::pauseThenStopReachesTheFinishedState() {
    Page p;
    p.engine.script = [](FakeScanEngine& e) {
        e.Post([](ScanFileDelegate& d) { d.ScanPhoto(One<NSDeletedFile>()); });
        e.Hold();  // until the test has paused
        if (!e.PausePoint()) {
            e.Hold();  // the worker is still finishing after the stop
            return;
        }
        e.Post([](ScanFileDelegate& d) { d.ScanVideo(One<NSDeletedFile>()); });
    };
    p.page.StartScan(std::make_shared<DeviceInfo>(), SelectionOf({0, 1}));
    QVERIFY(AlphaValue(p.page.RecoryAllButton()) < 1.0);
    p.engine.WaitUntilHolding();
    p.page.PauseScanBtEvent();
    p.engine.ReleaseHold();
    QVERIFY(!p.page.StartScanBt()->isHidden());
    QVERIFY(p.page.PauseScanBt()->isHidden());
    QVERIFY(!p.page.StopScanBt()->isHidden());
    p.engine.WaitUntilPaused();

    p.page.StopScanBtEvent();
    QVERIFY(p.page.StartScanBt()->isHidden() && p.page.PauseScanBt()->isHidden() && p.page.StopScanBt()->isHidden());
    p.engine.WaitUntilHolding();
    p.page.UpdataSearchProgress();
    QCOMPARE(p.ProgressText(), Localized("StopRecover"));
    QVERIFY(!p.page.ProgressBar()->isHidden());

    p.engine.ReleaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(p.page.ProgressBar()->isHidden(), kWaitMs);
    QVERIFY(!p.page.isProgressTimerRunning());
    QCOMPARE(AlphaValue(p.page.RecoryAllButton()), 1.0);
    QCOMPARE(p.View(0)->deliveries.size(), size_t(1));
    QCOMPARE(p.View(1)->deliveries.size(), size_t(0));  // never delivered: stays loading
    QTRY_VERIFY_WITH_TIMEOUT(!p.page.RecoryNull()->isTimerRunning(), kWaitMs);
    QCOMPARE(p.page.RecoryNull()->OperationText1()->text(), Localized("CompleteScanText"));
}

void NSRecoryViewTest::sidebarRowsFollowTheSelection_data() {
    QTest::addColumn<std::vector<int>>("chosen");
    QTest::addColumn<std::vector<qint64>>("rows");
    QTest::newRow("WeChat contacts only") << std::vector<int>{12} << std::vector<qint64>{103, 12};
    QTest::newRow("nothing") << std::vector<int>{} << std::vector<qint64>{};
    QTest::newRow("one of each group, out of order")
        << std::vector<int>{16, 0, 11, 5, 4} << std::vector<qint64>{101, 5, 11, 102, 0, 4, 103, 16};
    QTest::newRow("everything") << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}
                                << std::vector<qint64>{101, 5, 6, 7, 8, 9, 10, 11, 102, 0, 1, 2, 3, 4, 103, 12, 13, 14, 15, 16};
}

void NSRecoryViewTest::sidebarRowsFollowTheSelection() {
    QFETCH(std::vector<int>, chosen);
    QFETCH(std::vector<qint64>, rows);
    Page p;
    SelectionArray selection;
    for (int k = 0; k < 17; ++k) selection.emplace_back(std::find(chosen.begin(), chosen.end(), k) != chosen.end() ? "1" : "0");
    p.page.LoadRecoryTypeList(selection);
    QCOMPARE(p.RowTypes(), rows);
    QCOMPARE(p.page.eThumbnailPreviewType(), RecoryDataType::Null);
    for (const auto& row : p.page.TypeListModel()->Rows()) {
        QCOMPARE(row.nNum, -1);
        QCOMPARE(row.isTypeHead, RecoryDataType::IsGroupHead(row.Type));
        QCOMPARE(row.TypeIcon.isEmpty(), row.isTypeHead);
    }
    // Without clearing in between, a second list is appended.
    p.page.LoadRecoryTypeList(selection);
    QCOMPARE(p.RowTypes().size(), rows.size() * 2);
    // Choosing a head (and row 0) changes nothing; a kind row switches the view.
    if (rows.size() > 1) {
        p.page.SelectRowEvent(0);
        QCOMPARE(p.page.eThumbnailPreviewType(), RecoryDataType::Null);
        p.page.SelectRowEvent(1);
        QCOMPARE(p.page.eThumbnailPreviewType(), rows[1]);
        p.page.SelectRowEvent(qint64(rows.size()));  // the second list's head
        QCOMPARE(p.page.eThumbnailPreviewType(), rows[1]);
        p.page.SelectRowEvent(qint64(rows.size() * 2));  // past the end
        QCOMPARE(p.page.eThumbnailPreviewType(), rows[1]);
    }
}

void NSRecoryViewTest::countTexts_data() {
    QTest::addColumn<quint64>("count");
    QTest::addColumn<QString>("shown");
    const QString unit = Localized("UnitWan");
    QTest::newRow("0") << quint64(0) << QStringLiteral("0");
    QTest::newRow("9999") << quint64(9999) << QStringLiteral("9999");
    QTest::newRow("10000") << quint64(10000) << QStringLiteral("10000");
    QTest::newRow("10001") << quint64(10001) << "1" + unit + "+";
    QTest::newRow("123456") << quint64(123456) << "12" + unit + "+";
    QTest::newRow("beyond 32 bits") << (quint64(1) << 40) << "214748" + unit + "+";
}

void NSRecoryViewTest::countTexts() {
    QFETCH(quint64, count);
    QFETCH(QString, shown);
    Page p;
    p.page.LoadRecoryTypeList(SelectionOf({7}));
    p.page.UpdateRecoryFileNum(RecoryDataType::Contact, count);
    const QModelIndex row = p.page.TypeListModel()->index(1);
    const QString label = Localized("DataTypeAddressBook") + "(" + WritingDirection::Isolate(shown) + ")";
    QCOMPARE(row.data().toString(), label);
    // A head never takes a count; another kind's report leaves the row alone.
    p.page.UpdateRecoryFileNum(RecoryDataType::SMS, 5);
    QCOMPARE(p.page.TypeListModel()->index(0).data().toString(), Localized("DataTypeGroup1"));
    QCOMPARE(row.data().toString(), label);
}

void NSRecoryViewTest::rowLayoutMirrorsRightToLeft() {
    struct Case {
        bool head, rtl;
        double boxX, labelX;
        bool hasIcon;
    };
    const double W = 230;
    const Case cases[] = {
        {true, false, 8, 29, false},
        {true, true, W - 26, W - 26 - 205, false},
        {false, false, 28, 74, true},
        {false, true, W - 46, W - 46 - 25 - 205, true},
    };
    for (const Case& c : cases) {
        const auto layout = NSRecoryTypeListCell::CellLayout(W, c.head, c.rtl);
        QCOMPARE(layout.box.x(), c.boxX);
        QCOMPARE(layout.box.size(), QSizeF(16, 16));
        QCOMPARE(layout.label.x(), c.labelX);
        QCOMPARE(layout.icon.isEmpty(), !c.hasIcon);
        QCOMPARE(bool(layout.alignment & Qt::AlignRight), c.rtl);
    }
    // A wider sidebar (long labels of a language) gives the label the row's room, inside the row.
    for (bool rtl : {false, true}) {
        const auto wide = NSRecoryTypeListCell::CellLayout(330, false, rtl);
        QVERIFY(wide.label.width() > 240);
        QVERIFY(wide.label.left() >= 0 && wide.label.right() <= 330);
        QVERIFY(rtl ? wide.label.right() <= wide.icon.left() : wide.label.left() >= wide.icon.right());
    }
}

// A count joins a label of mixed writing ("جهات اتصال WeChat") at the label's end: painted, the
// row with its count shows the label alone exactly as before and adds ink only beyond its far
// end (the left for right to left), never between the label's words.
void NSRecoryViewTest::countStandsAtTheLabelsEnd() {
    for (const qint64 language : {qint64(7), qint64(17), NSLanguage::kEnglish}) {
        NSLanguage::shareInstance().setLanguage(language);
        const bool rtl = NSLanguage::shareInstance().Direction() == 1;
        const QByteArray where = NSLanguage::FolderForCode(language).toUtf8();
        Page p;
        p.page.view()->show();
        p.page.LoadRecoryTypeList(SelectionOf({int(RecoryDataType::WXAddressBook)}));
        QAbstractItemView* list = p.page.RecoryTypeList();
        const QRect rowRect = list->visualRect(p.page.TypeListModel()->index(1, 0));
        const QImage alone = list->viewport()->grab(rowRect).toImage();
        p.page.UpdateRecoryFileNum(RecoryDataType::WXAddressBook, 16);
        const QImage counted = list->viewport()->grab(rowRect).toImage();
        // The label's ink in the row without a count (beyond the box and icon); the count adds
        // columns only beyond its far end.
        const QRect labelArea = NSRecoryTypeListCell::CellLayout(rowRect.width(), false, rtl).label.toAlignedRect();
        const InkSpan label = InkColumns(alone, labelArea, alone.pixelColor(labelArea.center().x(), 1));
        QVERIFY2(!label.empty(), where);
        const std::vector<int> changed = ChangedColumns(alone, counted);
        QVERIFY2(!changed.empty(), where);
        for (const int x : changed) QVERIFY2(rtl ? x < label.first : x > label.last, where + " x " + QByteArray::number(x));
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

namespace {
// A row of the sidebar as painted, and its label's area.
struct PaintedRow {
    QImage picture;
    QRect label;
};

PaintedRow PaintRow(QAbstractItemView& list, int row, bool rtl) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    const QRect label = NSRecoryTypeListCell::CellLayout(rect.width(), false, rtl).label.toAlignedRect();
    return {list.viewport()->grab(rect).toImage(), label.intersected(QRect(QPoint(0, 0), rect.size()))};
}

// The tooltip the row offers where the pointer rests on it; empty for none.
QString ToolTipOf(QAbstractItemView& list, int row) {
    QToolTip::showText(QPoint(), QString());  // hides a shown one at once
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void SetRowWidth(QAbstractItemView& list, int width) {
    list.resize(width, list.height());
    QCoreApplication::processEvents();
}
}  // namespace

// A kind's label too long for its row ("קבצים מצורפים ב-WhatsApp(2)") keeps its count whole at
// its far end and is cut at the end of its name: the name's start stays next to the icon, an
// ellipsis stands right beside the count, and the row's tooltip gives the whole label. In a row
// wide enough the label shows whole and offers no tooltip. The name's start, and the ellipsis
// with the count, are each painted alone in rows of the same width and looked for in the row.
// (Not in Japanese, whose label paints its Latin letters and the count in the font of its
// Japanese ones, so that a part painted alone does not look the same.)
void NSRecoryViewTest::longLabelKeepsItsCountAndIsCutAtItsEnd() {
    const qint64 kind = RecoryDataType::WhatsAppAttachment;
    constexpr qint64 kJapanese = 3;
    for (const ReadingCase& c : kReadingCases) {
        if (c.language == kJapanese) continue;
        NSLanguage::shareInstance().setLanguage(c.language);
        const QByteArray where = c.Name();
        Page p;
        p.page.view()->show();
        p.page.LoadRecoryTypeList(SelectionOf({int(kind)}));
        RecoryTypeListModel& model = *p.page.TypeListModel();
        const QString name = model.Rows()[1].TypeName;
        const QString start = name.section(u' ', 0, 0);
        const QString ellipsis(QChar(0x2026));
        model.AddTypeList(start, QString(), false, RecoryDataType::WhatsApp);  // row 2, without a count
        model.AddTypeList(ellipsis, QString(), false, kind);  // row 3: the ellipsis and the count
        p.page.UpdateRecoryFileNum(kind, 2);
        TableViewEvent& list = *p.page.RecoryTypeList();
        list.setFont(WholePixelFont(list.font()));
        const QString label = model.index(1).data().toString();
        SetRowWidth(list, 500);
        QVERIFY2(ToolTipOf(list, 1).isEmpty(), where);

        // A row that leaves the label room for about half of what the name needs beyond its
        // start, the ellipsis and the count.
        const QFontMetricsF metrics(NSRecoryTypeListCell::LabelFont(list.font(), false));
        const double least = metrics.horizontalAdvance(start + model.index(3).data().toString());
        const double room = (least + metrics.horizontalAdvance(label)) / 2;
        const auto labelRoom = [&](int rowWidth) {
            const QRectF inRow(0, 0, rowWidth, NSRecoryTypeListCell::kRowHeight);
            const QRectF label = NSRecoryTypeListCell::CellLayout(rowWidth, false, c.rightToLeft).label;
            return label.intersected(inRow).width();
        };
        int width = 60;
        while (labelRoom(width) < room) ++width;
        SetRowWidth(list, width);
        QCOMPARE(list.visualRect(model.index(1)).width(), width);

        const PaintedRow row = PaintRow(list, 1, c.rightToLeft);
        const QColor paper = row.picture.pixelColor(row.label.left(), 1);
        const auto part = [&](int at) {
            const PaintedRow alone = PaintRow(list, at, c.rightToLeft);
            return FindInk(row.picture, row.label, alone.picture, alone.label, paper);
        };
        const InkSpan ink = InkColumns(row.picture, row.label, paper);
        const auto begun = part(2), end = part(3);
        QVERIFY2(begun && end && !ink.empty(), where);
        QVERIFY2(std::abs(begun->shift) <= 1 && begun->error < 0.2,
                 where + " name's start moved " + QByteArray::number(begun->shift));
        QVERIFY2(end->error < 0.2,
                 where + " no ellipsis beside a whole count: " + QByteArray::number(end->error));
        QVERIFY2(std::abs(c.rightToLeft ? end->columns.first - ink.first : end->columns.last - ink.last) <= 1,
                 where + " count not at the far end");
        QCOMPARE(ToolTipOf(list, 1), label);
        QToolTip::showText(QPoint(), QString());
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// Counts arrive after the sidebar was laid out for the bare names; each count widens it as far
// as its labels with their counts need, up to a third of the page, so that at the page's usual
// size no label of any language is shortened ("קבצים מצורפים ב-WhatsApp(2316)" in Hebrew). Before,
// the sidebar kept the width of the bare names and cut the longest labels.
void NSRecoryViewTest::countsWidenTheSidebarWhileThePageHasRoom() {
    const SelectionArray every(17, "1");
    for (qint64 language = 0; language < NSLanguage::AllFolders().size(); ++language) {
        NSLanguage::shareInstance().setLanguage(language);
        const QByteArray where = NSLanguage::FolderForCode(language).toUtf8();
        Page p;
        p.page.view()->show();
        p.page.LoadRecoryTypeList(every);
        for (int kind = 0; kind < 17; ++kind) p.page.UpdateRecoryFileNum(kind, 2316);
        QCoreApplication::processEvents();
        TableViewEvent& list = *p.page.RecoryTypeList();
        for (int row = 0; row < list.model()->rowCount(); ++row)
            QVERIFY2(ToolTipOf(list, row).isEmpty(), where + " row " + QByteArray::number(row) + " is cut: " +
                                                         list.model()->index(row, 0).data().toString().toUtf8());
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void NSRecoryViewTest::selectionPropagatesBetweenRowsHeadsAndDeviceBox() {
    Page p;
    p.ScanToEnd(SelectionOf({5, 6, 0}));
    auto& page = p.page;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<qint64> on;  // rows (kinds and heads) whose box is on afterwards
        bool device;
    };
    const Step steps[] = {
        {"tick messages", [&] { page.AllSelectEvent(5); }, {5}, false},
        {"calls wholly selected inside the view", [&] { p.View(6)->UserSelects(true); }, {5, 6, 101}, false},
        {"tick the media head", [&] { page.AllSelectEvent(102); }, {5, 6, 101, 0, 102}, true},
        {"one call unticked inside the view", [&] { p.View(6)->UserSelects(false); }, {5, 0, 102}, false},
        {"device box on", [&] {
             page.DeviceNameButton()->setChecked(true);
             page.AllSelectDeviceNameEvent();
         }, {5, 6, 101, 0, 102}, true},
        {"untick the personal head", [&] { page.RemoveSelectEvent(101); }, {0, 102}, false},
        {"untick photos", [&] { page.RemoveSelectEvent(0); }, {}, false},
    };
    for (const Step& step : steps) {
        step.act();
        for (qint64 type : {101, 5, 6, 102, 0}) {
            const bool expected = std::find(step.on.begin(), step.on.end(), type) != step.on.end();
            QVERIFY2(p.Checked(type) == expected, qPrintable(QString("%1: row %2").arg(step.what).arg(type)));
        }
        QVERIFY2(page.DeviceNameButton()->isChecked() == step.device, step.what);
    }
    // The head of group 102 sent AllSelect to all five media views, scanned or not; the device
    // box reached all 17; the personal head cleared kinds 5 to 11.
    for (qint64 kind = 0; kind <= 4; ++kind) QCOMPARE(p.View(kind)->allSelect, 2);
    QCOMPARE(p.View(12)->allSelect, 1);
    QCOMPARE(p.View(5)->allSelect, 2);
    for (qint64 kind = 5; kind <= 11; ++kind) QVERIFY(p.View(kind)->clearSelect >= 1);
    QCOMPARE(p.View(0)->clearSelect, 1);
    QCOMPARE(p.View(12)->clearSelect, 0);
}

void NSRecoryViewTest::filterAndSearchFollowTheKindOnScreen() {
    Page p;
    p.engine.script = [](FakeScanEngine& e) { e.Hold(); };
    p.page.StartScan(std::make_shared<DeviceInfo>(), SelectionOf({5, 7, 0}));
    p.page.SwitchThumbnailPreviewView(RecoryDataType::Contact);
    QVERIFY(p.page.SelectShowDelete()->isHidden());  // hidden while the scan runs
    QVERIFY(p.page.SearchKeyField()->isHidden());
    p.engine.ReleaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(p.page.ProgressBar()->isHidden(), kWaitMs);
    QVERIFY(p.page.SearchKeyField()->isHidden());  // until a row is picked

    auto& page = p.page;
    p.View(7)->showDelete = true;
    page.SwitchThumbnailPreviewView(RecoryDataType::SMS);
    page.SwitchThumbnailPreviewView(RecoryDataType::Contact);
    QVERIFY(!page.SelectShowDelete()->isHidden());
    QVERIFY(page.SelectShowDelete()->isChecked());
    page.SearchKeyField()->setText("anna");
    page.SearchKeyEvent();
    QCOMPARE(p.View(7)->search, QStringLiteral("anna"));

    page.SwitchThumbnailPreviewView(RecoryDataType::SMS);
    QCOMPARE(page.SearchKeyField()->text(), QString());
    QVERIFY(!page.SelectShowDelete()->isChecked());
    page.SelectShowDelete()->setChecked(true);
    page.SelectShowDeleteEvent();
    QVERIFY(p.View(5)->showDelete);

    page.SwitchThumbnailPreviewView(RecoryDataType::Contact);
    QCOMPARE(page.SearchKeyField()->text(), QStringLiteral("anna"));

    page.SwitchThumbnailPreviewView(RecoryDataType::Photo);
    QVERIFY(page.SelectShowDelete()->isHidden());
    QVERIFY(!page.SearchKeyField()->isHidden());

    page.SwitchThumbnailPreviewView(RecoryDataType::Null);
    QVERIFY(page.SelectShowDelete()->isHidden());
    QVERIFY(page.SearchKeyField()->isHidden());
    page.SelectShowDelete()->setChecked(false);
    page.SelectShowDeleteEvent();  // nothing happens on the empty page
    QVERIFY(p.View(5)->showDelete && p.View(7)->showDelete);
}

void NSRecoryViewTest::secondScanStartsFromEmpty() {
    Page p;
    p.ScanToEnd(SelectionOf({5, 0}));
    p.page.UpdateRecoryFileNum(RecoryDataType::SMS, 3);
    p.page.ClearData();
    QCOMPARE(p.page.TypeListModel()->rowCount(), 0);
    for (qint64 kind = 0; kind < 17; ++kind) QCOMPARE(p.View(kind)->clearData, 1);
    p.engine.script = [](FakeScanEngine& e) { e.Hold(); };
    p.page.StartScan(std::make_shared<DeviceInfo>(), SelectionOf({7}));
    QCOMPARE(p.RowTypes(), (std::vector<qint64>{101, 7}));
    QCOMPARE(p.ProgressText(), Localized("ScanLoading"));
    QCOMPARE(p.page.ProgressBar()->getProgress(), 0.0);
    QVERIFY(!p.page.DeviceNameButton()->isChecked());
    for (qint64 kind = 0; kind < 17; ++kind) QCOMPARE(p.View(kind)->startUpdateUI, 2);
    p.engine.ReleaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(p.page.ProgressBar()->isHidden(), kWaitMs);
}

RECORY_QTEST_MAIN(NSRecoryViewTest)
#include "NSRecoryView_test.moc"
