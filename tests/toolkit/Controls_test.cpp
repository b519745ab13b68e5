// The toolkit's controls: progress bar clamping and mirroring, button layout and title colour,
// arrow-key reports of tables and outlines, the header's check mark, copy and paste keys, and the
// overlay scroller's link to the scroll area it stands in for.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "NSButtonColor.h"
#include "NSLanguage.h"
#include "NSProgressBlueColorView.h"
#include "NSTextFieldExpansion.h"
#include "NSUserDefaults.h"
#include "OutlineViewEvent.h"
#include "QtTestMain.h"
#include "RMSecondaryScroller.h"
#include "TableHeadrView.h"
#include "TableViewEvent.h"
#include "UnflippedFrame.h"
#include "ZZProgressView.h"

namespace {
// One object stands in for both delegate interfaces, so the table and the outline can report to
// the same listener. Rows are kept in order of arrival, which lets a case check both how many
// reports came and which row each named.
class RowListener : public QObject, public TableViewEventDelegate, public OutlineViewEventDelegate {
public:
    QList<qint64> rows;
    int outlineReports = 0;
    void SelectRowEvent(qint64 row) override { rows.push_back(row); }
    void OutlineViewSelectRowEvent(OutlineViewEvent*) override { ++outlineReports; }
};
}  // namespace

// The slots run in the order declared here, in one process. The language is reached through a
// shared instance, so a slot that changes it has to set it back for those that follow.
class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void progressIsClampedAndMirrored();
    void progressWithoutTotalChangesNothing();
    void buttonPanelKeepsItsButtonInside();
    void tablesReportArrowKeys();
    void headerLoadsItsCheckMark();
    void copyAndPasteKeysReachTheField();
    void scrollerDrivesTheObservedArea();

private:
    // A member rather than a local, because the directory is deleted with this object and the
    // defaults file inside it has to last through every slot.
    QTemporaryDir m_defaults;
};

void ControlsTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::SetPreferredLanguages(QStringList{"en-US"});
}

void ControlsTest::progressIsClampedAndMirrored() {
    struct Case {
        qint64 language;
        double progress;
        double stored;
        QRect fill;  // in a 400 x 30 view
    };
    // The fill is the stored share of the 400 px width: 25 of 100 gives 100 px. Mirrored, it
    // starts at 400 - 100 = 300. Values outside 0 to 100 are stored as the nearer bound, so 150
    // fills the whole view and -5 leaves a width of 0.
    const Case cases[] = {
        {0, 25, 25, {0, 0, 100, 30}},
        {7, 25, 25, {300, 0, 100, 30}},  // right to left grows from the right edge
        {17, 100, 100, {0, 0, 400, 30}},
        {0, 150, 100, {0, 0, 400, 30}},
        {0, -5, 0, {0, 0, 0, 30}},
    };
    for (const Case& c : cases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        ZZProgressView view;
        view.resize(400, 30);
        view.show();
        view.setProgress(c.progress, "text");
        QCOMPARE(view.getProgress(), c.stored);
        QCOMPARE(view.fillView()->geometry(), c.fill);
        QCOMPARE(view.scanningText()->text(), QString("text"));
    }
    // The loop ends on language 17; the geometry below is expected in left-to-right order.
    NSLanguage::shareInstance().setLanguage(0);
    ZZProgressView view;
    view.resize(400, 30);
    view.show();
    view.setProgress(50, "half");
    view.resize(200, 30);  // the fill follows a resize
    // Delivers whatever the resize posted, so the geometry can be read without running the event
    // loop.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(view.fillView()->geometry(), QRect(0, 0, 100, 30));
    // The text is 300 px wide and centred on x = 100, so it starts at -50, outside the view; 5 px
    // above and below centre its 20 px in the height of 30.
    QCOMPARE(view.scanningText()->geometry(), QRect(100 - 150, 5, 300, 20));
    view.ShowTitle("title");
    QCOMPARE(view.fillView()->width(), 0);
}

void ControlsTest::progressWithoutTotalChangesNothing() {
    ZZProgressView view;
    view.resize(400, 30);
    view.show();
    view.setProgress(10, "ten");
    view.setTotatProgress(0);
    // 10 of the total of 100 that a new view starts with is 40 of 400 px.
    QCOMPARE(view.fillView()->width(), 40);  // the total alone moves nothing
    view.setProgress(50, "fifty");
    QCOMPARE(view.getProgress(), 0.0);  // clamped to max(0, total)
    // With a total of 0 there is no share to compute, so the call stores the clamped value but
    // leaves the text and the fill of the last valid progress.
    QCOMPARE(view.scanningText()->text(), QString("ten"));
    QCOMPARE(view.fillView()->width(), 40);
}

void ControlsTest::buttonPanelKeepsItsButtonInside() {
    NSButtonColor panel;
    panel.resize(120, 30);
    panel.show();
    panel.setTitle("Recover");
    QCOMPARE(panel.Bt()->toolTip(), QString("Recover"));
    panel.resize(200, 40);
    QCoreApplication::sendPostedEvents();
    // A margin of 5 px on each side leaves 200 - 2 * 5 = 190, while the height follows the panel
    // in full.
    QCOMPARE(panel.Bt()->geometry(), QRect(5, 0, 190, 40));

    int clicks = 0;
    panel.setAction([&] { ++clicks; });
    panel.Bt()->click();
    QCOMPARE(clicks, 1);

    // The colour belongs to the title: a plain title set afterwards loses it.
    NSButton* b = panel.Bt();
    // The alignment is set before the colour so that the next check shows colouring the title does
    // not reset it.
    b->setAlignment(Qt::AlignRight);
    b->setTextColorAlignment(QColor(0, 151, 255));
    QCOMPARE(b->alignment(), Qt::AlignRight);
    QCOMPARE(*b->textColor(), QColor(0, 151, 255));
    b->setTitle("Other");
    QVERIFY(!b->textColor());
    b->setTitle("");
    b->setTextColor(Qt::red);  // an empty title takes a colour without trouble
    QVERIFY(b->textColor());
}

void ControlsTest::tablesReportArrowKeys() {
    QStandardItemModel model(3, 1);
    TableViewEvent table;
    table.setModel(&model);
    RowListener listener;
    table.show();
    struct Case {
        int selectBefore;  // -1 = no selection
        Qt::Key key;
        QList<qint64> reported;
    };
    // Reports name the row current after the key: Down from 0 gives 1, and Down on the last row,
    // 2, gives 2 again. Left, Return and a key without a selection expect an empty list.
    const Case cases[] = {
        {0, Qt::Key_Down, {1}},
        {2, Qt::Key_Down, {2}},  // on the last row: still reported
        {1, Qt::Key_Up, {0}},
        {1, Qt::Key_Left, {}},
        {1, Qt::Key_Return, {}},
        {-1, Qt::Key_Down, {}},
    };
    for (const Case& c : cases) {
        table.setEventdelegate(&listener);
        listener.rows.clear();
        // Without a current index, Down would make Qt pick and select a row by itself; NoSelection
        // keeps the -1 case free of any selection.
        table.setSelectionMode(c.selectBefore >= 0 ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::NoSelection);
        table.setCurrentIndex(c.selectBefore >= 0 ? model.index(c.selectBefore, 0) : QModelIndex());
        // clear() drops the current index as well as the selection, so nothing is left over from
        // the case before.
        if (c.selectBefore < 0) table.selectionModel()->clear();
        QTest::keyClick(&table, c.key);
        QCOMPARE(listener.rows, c.reported);
    }
    {
        // The inner scope ends this listener's life while the table still lives, so the key press
        // below would reach a dead object if the table kept a plain pointer.
        RowListener gone;
        table.setEventdelegate(&gone);
    }
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&table, Qt::Key_Down);  // a destroyed delegate is forgotten

    OutlineViewEvent outline;
    outline.setModel(&model);
    outline.setEventdelegate(&listener);
    outline.show();
    outline.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&outline, Qt::Key_Down);
    QTest::keyClick(&outline, Qt::Key_Right);
    // Down is counted and Right is not, hence one report from two keys.
    QCOMPARE(listener.outlineReports, 1);
}

void ControlsTest::headerLoadsItsCheckMark() {
    TableHeadrView header;
    QVERIFY(header.SelectImage().isNull());  // never set: no mark
    header.setIsSelect(false);  // the same value still loads the image
    QVERIFY(!header.SelectImage().isNull());
    // Compared as images, since that compares the pixels themselves.
    const QImage unticked = header.SelectImage().toImage();
    header.setIsSelect(true);
    QVERIFY(header.isSelect());
    QVERIFY(header.SelectImage().toImage() != unticked);
}

void ControlsTest::copyAndPasteKeysReachTheField() {
    NSTextFieldExpansion::InstallCopyPasteKeys();
    QWidget window;
    auto* field = new QLineEdit("hello world", &window);
    // Counts how often the window's own Ctrl+C action fires. It competes with the field for the
    // same key, and 0 shows that the field won.
    int stolen = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, [&] { ++stolen; });
    window.addAction(action);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // Key focus depends on the window being active, so the keys are sent only after this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setSelection(0, 5);
    // Emptied first, so that text left by something else cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("hello"));
    QCOMPARE(stolen, 0);
    // Position 11 is the end of "hello world". Moving there also drops the selection, so the paste
    // appends instead of replacing "hello".
    field->setCursorPosition(11);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QString("hello worldhello"));

    QLabel* label = NSTextFieldExpansion::CreateLabel({10, 10, 80, 20}, &window);
    QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    QVERIFY(!label->autoFillBackground());
}

void ControlsTest::scrollerDrivesTheObservedArea() {
    QWidget window;
    window.resize(300, 200);
    auto* area = new QScrollArea(&window);
    area->setGeometry(0, 0, 300, 200);
    auto* content = new QWidget;
    content->resize(280, 1000);
    area->setWidget(content);
    auto* scroller = new RMSecondaryScroller({0, 0, 300, 200}, &window);
    // QRect::right() is left + width - 1, so 299 is the last column of a frame 300 wide.
    QVERIFY(scroller->geometry().right() == 299);  // hugs the right edge
    window.show();
    scroller->setObservedScrollView(area);
    QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QVERIFY(qAbs(scroller->floatValue() - 0.5) < 0.01);
    QVERIFY(scroller->fadeOutPending());
    // The knob stands for the visible share, about 200 of 1000 px or 0.2; the bounds leave room
    // for the area's frame.
    QVERIFY(scroller->knobProportion() > 0.1 && scroller->knobProportion() < 0.3);

    // Dragging the knob to the bottom scrolls the area to its end.
    QTest::mousePress(scroller, Qt::LeftButton, {}, scroller->KnobRect().center().toPoint());
    QTest::mouseMove(scroller, QPoint(scroller->width() / 2, scroller->height() + 50));
    // A move during a drag changes no button but has the left one held, which this event states
    // explicitly. Its point lies 50 px below the scroller, so the value has to stop at the end of
    // the range.
    QMouseEvent move(QEvent::MouseMove, QPointF(scroller->width() / 2, scroller->height() + 50),
                     scroller->mapToGlobal(QPointF(scroller->width() / 2, scroller->height() + 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scroller, &move);
    QCOMPARE(bar->value(), bar->maximum());

    // Hovering holds the fade; leaving starts it again.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(scroller, &enter);
    QVERIFY(scroller->hovered());
    QVERIFY(!scroller->fadeOutPending());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(scroller, &leave);
    QVERIFY(scroller->fadeOutPending());

    // A document as tall as the view scrolls to 0; without an observed view nothing scrolls.
    content->resize(280, area->viewport()->height());
    QCoreApplication::sendPostedEvents();
    // Content no taller than the viewport leaves the bar a range of 0 to 0, so even a click near
    // the bottom ends at 0.
    QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(5, scroller->height() - 2));
    QCOMPARE(bar->value(), 0);
    RMSecondaryScroller lone({0, 0, 100, 100}, nullptr);
    QTest::mouseClick(&lone, Qt::LeftButton, {}, QPoint(5, 90));
    // Its own value still follows the click: y = 90 of 100 lies past the middle.
    QVERIFY(lone.floatValue() > 0.5);
}

RECORY_QTEST_MAIN(ControlsTest)
#include "Controls_test.moc"
