// The data-kind selection page: the 17-entry "1"/"0" array against box and select-all clicks in
// both editions, what a start hands over (and refuses), the loading view after a start, and the
// right-to-left layout of the rows, and box labels that read from their box in either direction.
#include <QFile>
#include <optional>
#include <QtTest>

#include <QStyleOptionButton>

#include "Appearance.h"
#include "Bundle.h"
#include "NSButton.h"
#include "NSSelectRecoryFileTypeView.h"
#include "PageTestSupport.h"
#include "PaintedContrast.h"
#include "PaintedInk.h"
#include "QtTestMain.h"
#include "ReadingDirections.h"
#include "UnflippedFrame.h"

namespace {

// Drives a real selection page by clicking its own buttons and boxes, then reads back the array,
// the visible views and the painted pixels. A page starts with an array of zeros, and
// SetDeviceInfo sets the offered kinds to "1", so tests that need ticked boxes call it before
// clicking. Resource root, language, offered kinds and forced appearance are process-wide, so they
// are set before the page is built and put back afterwards. ManagerRig is declared ahead of the
// page and so outlives it.
class Receiver : public QObject, public NSSelectRecoryFileTypeViewDelegate {
public:
    // Stores a copy, so each element of started keeps the array as it was at the moment of that
    // start.
    void BackUpStartEvent(const SelectionArray& selection) override { started.push_back(selection); }
    void BackBtEvent() override { ++backs; }
    std::vector<SelectionArray> started;
    int backs = 0;
};

// Each entry is one character, so a position in the text is also the data-kind id: entries "1",
// "0", "1" give "101", where kind 1 is off.
QString Joined(const SelectionArray& selection) {
    QString text;
    for (const auto& entry : selection) text += QString::fromStdString(entry);
    return text;
}

// A resource root whose Configuration names the edition; texts come from the real tables.
void UseEdition(QTemporaryDir& root, int international) {
    // The integer is 1 for the international edition and 0 for the Chinese one, as the rows of the
    // click test name them.
    QFile config(root.filePath("Configuration.plist"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                "<key>International</key><integer>%1</integer></dict></plist>")
                     .arg(international)
                     .toUtf8());
    // Closing flushes the buffered XML to disk, so a reader of the new root finds the whole file.
    config.close();
    // The links must be made while ResourceRoot() still names the real root; after the switch
    // below they would point into the scratch folder itself. Only the English and Arabic tables
    // are linked, so a test using this root has no other language.
    QFile::link(Bundle::ResourceRoot() + "/en.lproj", root.filePath("en.lproj"));
    QFile::link(Bundle::ResourceRoot() + "/ar.lproj", root.filePath("ar.lproj"));
    QFile::link(Bundle::ResourceRoot() + "/images", root.filePath("images"));
    Bundle::SetResourceRoot(root.path());
    // The language instance is dropped after the root has moved, so the next one is created under
    // the new root and carries over nothing from the old one.
    NSLanguage::ResetShareInstance();
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

}  // namespace

// QtTest calls a function ending in _data first and then runs its partner once for each row;
// cleanup runs after each of those rows, so rows do not inherit an edition or a language.
class SelectionPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Remembered before any test moves the root, because cleanup needs the real path to go
        // back to.
        m_realRoot = Bundle::ResourceRoot();
        UseScratchSettings(m_scratch);
    }
    void cleanup() {
        // A test that fails returns early and may leave its alert open; closing it here keeps the
        // next test from finding it.
        for (QMessageBox* box : ShownAlerts()) box->close();
        // The root goes back before the language instance is renewed, the same order as in
        // UseEdition, so English is set up under the real root.
        Bundle::SetResourceRoot(m_realRoot);
        NSLanguage::ResetShareInstance();
        NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    }

    void clicksKeepTheArrayAndSelectAll_data();
    void clicksKeepTheArrayAndSelectAll();
    void startHandsOverACopyOrRefuses_data();
    void startHandsOverACopyOrRefuses();
    void backButtonOnlyForwards();
    void kindsWithoutAViewAreNeverChosen();
    void rightToLeftRowsGrowFromTheRight();
    void labelsReadFromTheirBox();
    void everyLanguageKeepsItsRowsInsideThePanels();
    void tickedAndUntickedBoxesDifferAtAGlance();

private:
    // Holds the settings file for the whole run; the folder is deleted together with this object.
    QTemporaryDir m_scratch;
    QString m_realRoot;
};

void SelectionPageTest::clicksKeepTheArrayAndSelectAll_data() {
    QTest::addColumn<int>("international");
    QTest::addColumn<QList<int>>("clicks");  // data-kind ids; -1 is the select-all box
    QTest::addColumn<QString>("array");
    QTest::addColumn<bool>("allSelected");
    QTest::newRow("reset") << 1 << QList<int>{} << "11111111111111111" << true;
    QTest::newRow("untick messages") << 1 << QList<int>{5} << "11111011111111111" << false;
    QTest::newRow("untick and tick messages") << 1 << QList<int>{5, 5} << "11111111111111111" << true;
    // Entry 12 is written in both editions but counts towards select-all only in the Chinese one:
    // the same click leaves select-all ticked here and unticks it in the next row.
    QTest::newRow("WeChat contacts write entry 12, international") << 1 << QList<int>{12} << "11111111111101111"
                                                                  << true;
    QTest::newRow("WeChat contacts write entry 12, chinese") << 0 << QList<int>{12} << "11111111111101111" << false;
    QTest::newRow("WeChat chats write entry 13") << 0 << QList<int>{13} << "11111111111110111" << false;
    // Kind 15 has no say in select-all in either edition: its entry turns to "0" and the
    // select-all box stays ticked.
    QTest::newRow("WhatsApp chats ignored, international") << 1 << QList<int>{15} << "11111111111111101" << true;
    QTest::newRow("WhatsApp chats ignored, chinese") << 0 << QList<int>{15} << "11111111111111101" << true;
    // Select-all is already ticked after the reset, so the first click unticks it and clears all
    // 17 entries; a second click, as in the next row, sets them again.
    QTest::newRow("select-all while on clears all") << 1 << QList<int>{-1} << "00000000000000000" << false;
    QTest::newRow("select-all while off sets all") << 1 << QList<int>{-1, -1} << "11111111111111111" << true;
    // Unticking kind 3 has already unticked select-all, so the click on it ticks it and fills the
    // gap at entry 3 instead of clearing the array.
    QTest::newRow("select-all after a single untick") << 1 << QList<int>{3, -1} << "11111111111111111" << true;
}

void SelectionPageTest::clicksKeepTheArrayAndSelectAll() {
    QFETCH(int, international);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, array);
    QFETCH(bool, allSelected);
    // Declared first and so destroyed last: the files the page may read stay in place until the
    // page is gone.
    QTemporaryDir root;
    UseEdition(root, international);
    ManagerRig rig;
    NSSelectRecoryFileTypeView page;
    page.SetDeviceInfo("phone");
    for (int id : clicks) (id < 0 ? page.AllSelect() : page.TypeBox(id))->click();
    QCOMPARE(Joined(page.SelectFileTypeData()), array);
    QCOMPARE(page.AllSelect()->checkState(), allSelected ? Qt::Checked : Qt::Unchecked);
    // The array and the boxes are compared separately, since a click could change one and leave
    // the other behind.
    for (int id = 0; id < kDataKindRows; ++id)
        QCOMPARE(page.TypeBox(id)->isChecked(), array[id] == u'1');
    // A language change keeps what is chosen.
    page.UpdateLanguage();
    QCOMPARE(Joined(page.SelectFileTypeData()), array);
    for (int id = 0; id < kDataKindRows; ++id) QCOMPARE(page.TypeBox(id)->isChecked(), array[id] == u'1');
}

void SelectionPageTest::startHandsOverACopyOrRefuses_data() {
    QTest::addColumn<bool>("reset");     // SetDeviceInfo before the start
    QTest::addColumn<bool>("scanning");  // a scan runs
    QTest::addColumn<bool>("delegate");
    QTest::addColumn<QString>("alertKey");  // empty: handed over
    QTest::newRow("fresh page") << false << false << true << "NoSelectType";
    // With both reasons to refuse present, the running scan is the one reported, so the scan has
    // to be checked before the empty selection.
    QTest::newRow("scan running, nothing ticked") << false << true << true << "StopRecover";
    QTest::newRow("scan running") << true << true << true << "StopRecover";
    // With no delegate a start is neither refused nor handed over: no alert appears and the page
    // stays on the selection view.
    QTest::newRow("without delegate") << true << false << false << "";
    QTest::newRow("handed over") << true << false << true << "";
}

void SelectionPageTest::startHandsOverACopyOrRefuses() {
    QFETCH(bool, reset);
    QFETCH(bool, scanning);
    QFETCH(bool, delegate);
    QFETCH(QString, alertKey);
    ManagerRig rig;
    // The scan starts in the constructor, so optional delays it to the rows that want one.
    // Declared after the rig, it is destroyed first and stops the scan while the manager still
    // exists.
    std::optional<RunningScan> scan;
    if (scanning) scan.emplace();
    Receiver receiver;
    NSSelectRecoryFileTypeView page;
    if (delegate) page.setDelegate(&receiver);
    page.view()->resize(900, 600);
    page.view()->show();
    if (reset) page.SetDeviceInfo("phone");
    QCOMPARE(Joined(page.SelectFileTypeData()), reset ? "11111111111111111" : "00000000000000000");
    page.StartRecoryButton()->click();

    // An empty key stands for no alert at all, so the expected text is then an empty string.
    QCOMPARE(TakeShownAlert(), alertKey.isEmpty() ? QString() : Localized(alertKey));
    const bool handed = alertKey.isEmpty() && delegate;
    QCOMPARE(receiver.started.size(), size_t(handed ? 1 : 0));
    // The selection view and the loading view swap places only on a real handover; a refused start
    // must leave the user on the boxes.
    QCOMPARE(page.SelectFileTypeView()->isHidden(), handed);
    QCOMPARE(page.LoadingView()->isHidden(), !handed);
    QCOMPARE(page.IsLoadingAnimating(), handed);
    QVERIFY(!page.AllSelect()->isHidden());
    if (!handed) return;
    // The receiver's array is its own: later clicks on the page do not reach it.
    page.TypeBox(7)->click();
    QCOMPARE(Joined(receiver.started[0]), "11111111111111111");
    // A new SetDeviceInfo is the way back from loading: it shows the boxes again and stops the
    // animation.
    page.SetDeviceInfo("phone");
    QVERIFY(!page.SelectFileTypeView()->isHidden());
    QVERIFY(page.LoadingView()->isHidden());
    QVERIFY(!page.IsLoadingAnimating());
}

void SelectionPageTest::backButtonOnlyForwards() {
    ManagerRig rig;
    Receiver receiver;
    NSSelectRecoryFileTypeView page;
    page.setDelegate(&receiver);
    page.SetDeviceInfo("phone");
    // isHidden reads the button's own flag and not whether it is on screen, so this works although
    // the page is never shown here.
    QVERIFY(page.BackButton()->isHidden());
    page.SetBackButtonVisible(true);
    QVERIFY(!page.BackButton()->isHidden());
    page.TypeBox(2)->click();
    page.BackButton()->click();
    QCOMPARE(receiver.backs, 1);
    // Entry 2 is still "0" after the back click, so going back forwards the event and does not
    // reset the choice.
    QCOMPARE(Joined(page.SelectFileTypeData()), "11011111111111111");
}

// Only messages (5), call history (6) and contacts (7) have views: the other boxes are disabled
// and greyed, their entries stay "0" whatever the user clicks; select-all covers the offered kinds.
void SelectionPageTest::kindsWithoutAViewAreNeverChosen() {
    std::vector<bool> offered(17, false);
    offered[5] = offered[6] = offered[7] = true;
    // Set before the page is built, as the setting is static and belongs to no single page.
    NSSelectRecoryFileTypeView::SetOfferedKinds(offered);
    ManagerRig rig;
    NSSelectRecoryFileTypeView page;
    page.SetDeviceInfo("phone");
    QCOMPARE(Joined(page.SelectFileTypeData()), "00000111000000000");
    QVERIFY(!page.TypeBox(0)->isEnabled());
    QVERIFY(page.TypeBox(5)->isEnabled());
    QVERIFY(page.TypeBox(0)->palette().color(QPalette::Disabled, QPalette::WindowText) !=
            page.TypeBox(5)->palette().color(QPalette::Active, QPalette::WindowText));
    // Select-all is ticked although 14 entries are "0", because kinds that are not offered do not
    // count.
    QCOMPARE(page.AllSelect()->checkState(), Qt::Checked);
    page.TypeBox(0)->click();  // disabled: nothing changes
    page.TypeBox(6)->click();
    QCOMPARE(Joined(page.SelectFileTypeData()), "00000101000000000");
    QCOMPARE(page.AllSelect()->checkState(), Qt::Unchecked);
    // Only kind 6 was off among the offered kinds, so this click turns it back on and must leave
    // box 1, which is not offered, unticked.
    page.AllSelect()->click();
    QCOMPARE(Joined(page.SelectFileTypeData()), "00000111000000000");
    QCOMPARE(page.TypeBox(1)->checkState(), Qt::Unchecked);
    // The static setting outlives this page; the empty list takes the restriction away for the
    // tests that follow.
    NSSelectRecoryFileTypeView::SetOfferedKinds({});
}

void SelectionPageTest::rightToLeftRowsGrowFromTheRight() {
    NSLanguage::shareInstance().setLanguage(7);  // Arabic
    ManagerRig rig;
    NSSelectRecoryFileTypeView page;
    page.view()->resize(1000, 640);
    page.SetDeviceInfo("phone");
    page.SetBackButtonVisible(true);
    page.UpdateLanguage();
    const double W = 1000;
    for (const DataKindPanel& panel : DataKindPanels()) {
        const QWidget* content = page.TypeBox(panel.rowOrder.front())->parentWidget();
        const double panelWidth = content->width();
        // Boxes are laid from the right with gaps of 20. In a panel 960 wide, a first box 100 wide
        // ends at 940 and starts at 840, so the next one must end at 820.
        double rightEdge = panelWidth - 20;
        for (int id : panel.rowOrder) {
            const NSRect box = UnflippedFrame::Frame(page.TypeBox(id));
            QCOMPARE(box.x + box.width, rightEdge);
            QVERIFY(box.width <= 530);
            QCOMPARE(page.TypeBox(id)->layoutDirection(), Qt::RightToLeft);
            rightEdge = box.x - 20;
        }
    }
    // The back button and select-all keep the same margin of 20 to the page's right edge, so both
    // must end at 980.
    const NSRect back = UnflippedFrame::Frame(page.BackButton());
    QCOMPARE(back.x + back.width, W - 20);
    const NSRect all = UnflippedFrame::Frame(page.AllSelect());
    QCOMPARE(all.x + all.width, W - 20);
}

// Every label starts at its box in the language's direction: its first word, painted alone in
// the same box, stands where it stands in the whole label. A Hebrew label that joins a brand
// name with a hyphen ("... ב-WeChat") once stood as a left-to-right line, the brand at the box.
void SelectionPageTest::labelsReadFromTheirBox() {
    ManagerRig rig;
    // Misplaced labels are collected and not failed at once, so one run names every wrong label in
    // every language.
    QStringList misplaced;
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        NSSelectRecoryFileTypeView page;
        page.view()->resize(1000, 640);
        page.SetDeviceInfo("phone");
        std::vector<QCheckBox*> boxes{page.AllSelect()};
        for (int id = 0; id < kDataKindRows; ++id) boxes.push_back(page.TypeBox(id));
        for (QCheckBox* box : boxes) {
            const QString label = box->text();
            const QString first = label.section(u' ', 0, 0);
            if (first == label) continue;  // one word: no order to keep
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = label;
            // The label's rectangle is worked out once, with the full text, and used for both
            // pictures, so a shift can come only from where the word is painted.
            const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            const QImage whole = box->grab().toImage();
            box->setText(first);
            const QImage alone = box->grab().toImage();
            // The full label goes back before the pictures are compared, leaving the box as it was
            // found.
            box->setText(label);
            // The background colour is read from the corner of the label's area. A shift of up to
            // 2 either way passes; finding no ink counts as misplaced, so an unpainted label
            // cannot slip through.
            const auto found = FindInk(whole, area, alone, area, whole.pixelColor(area.topLeft()));
            if (!found || std::abs(found->shift) > 2)
                misplaced << c.Name() + ": " + label + " (" +
                                 (found ? QString::number(found->shift) : "no ink") + ")";
        }
    }
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(", ")));
}

// Long titles (Russian "Календарь" at the end of its row) narrow the gaps instead of running
// past the panel's edge; boxes never overlap.
void SelectionPageTest::everyLanguageKeepsItsRowsInsideThePanels() {
    ManagerRig rig;
    int languages = 0;
    for (qint64 language = 0; language < 40; ++language) {
        // Codes without a language folder are skipped; the count at the end makes sure the loop
        // did not skip the real ones too.
        if (NSLanguage::FolderForCode(language).isEmpty()) continue;
        ++languages;
        NSLanguage::shareInstance().setLanguage(language);
        NSSelectRecoryFileTypeView page;
        page.view()->resize(900, 600);
        page.SetDeviceInfo("phone");
        page.UpdateLanguage();
        for (const DataKindPanel& panel : DataKindPanels()) {
            const double panelWidth = page.TypeBox(panel.rowOrder.front())->parentWidget()->width();
            double lastEnd = 0;
            for (int id : panel.rowOrder) {
                const NSRect box = UnflippedFrame::Frame(page.TypeBox(id));
                const QString where = NSLanguage::FolderForCode(language) + ": kind " + QString::number(id);
                QVERIFY2(box.x >= 0 && box.x + box.width <= panelWidth, qPrintable(where));
                // Boxes may touch but not overlap: after one spanning 20 to 140, the next must
                // start at 140 or later. In right-to-left languages only the panel's edges are
                // checked here.
                if (NSLanguage::shareInstance().Direction() == 0) {  // left to right: each after the previous
                    QVERIFY2(box.x >= lastEnd, qPrintable(where));
                    lastEnd = box.x + box.width;
                }
            }
        }
    }
    // Adding or removing a language below code 40 changes this number; a language with a higher
    // code would also need a longer loop.
    QCOMPARE(languages, 23);
}

// A ticked and an unticked kind in the dark appearance (where the grey tick on a grey square could
// not be told from an empty one): the average colours of their squares (what the eye takes in)
// stand at least 3:1 apart.
void SelectionPageTest::tickedAndUntickedBoxesDifferAtAGlance() {
    ManagerRig rig;
    for (const QString& name : {Appearance::kDarkAqua}) {
        Appearance::shared().SetForcedName(name);
        NSSelectRecoryFileTypeView page;
        page.SetDeviceInfo("phone");
        page.view()->resize(900, 600);
        page.view()->show();
        QCoreApplication::processEvents();
        // Clicks only where needed, so kind 5 ends ticked and kind 6 unticked whatever state the
        // page started in.
        if (!page.TypeBox(5)->isChecked()) page.TypeBox(5)->click();
        if (page.TypeBox(6)->isChecked()) page.TypeBox(6)->click();
        const auto square = [](QCheckBox* box) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            // Trimming 2 from each side keeps the outer edge, which both states may share, out of
            // the average: a square of 16 by 16 is measured as 12 by 12.
            return MeanColour(box->grab().toImage(), at.adjusted(2, 2, -2, -2));
        };
        const QColor ticked = square(page.TypeBox(5)), unticked = square(page.TypeBox(6));
        const double ratio = TextContrast::Ratio(ticked, unticked);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2 against %3: %4").arg(name, ticked.name(), unticked.name()).arg(ratio)));
    }
    // An empty name lifts the forced appearance, which is shared and would otherwise stay dark
    // after this test.
    Appearance::shared().SetForcedName(QString());
}

// The .moc include after this is needed because the Q_OBJECT class is declared in this source file
// and not in a header.
RECORY_QTEST_MAIN(SelectionPageTest)
#include "SelectionPage_test.moc"
