// Markup planted in every text field of a backup (TextFieldsBackup) shows as the characters it
// holds on every page a person opens through the real program: the backup list with its tooltips,
// the results page with the device's lines, every kind's list and first record with their
// tooltips hovered, and the text previews of the message attachments. The markup names files
// outside the backup in <img> tags: a file the test watches, a named pipe and /dev/zero. Nothing
// outside is opened (an inotify watch on the outside folder), no reader waits on the pipe (its
// watchdog releases a waiting reader and marks the test failed) and nothing reads /dev/zero
// without end: the test's address space is capped, so such a read ends in a failed allocation
// instead of taking the machine's memory. Every label that shows the text shows it as plain text,
// and the device's check box shows its "&" (no shortcut key made of it). The markup is followed
// by more text than widgets are given: no label, button, tooltip, item of a list or of a box to
// choose from, nor window title, holds more than that (PlainText::kShownLength).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>
#include <sys/resource.h>

#include <fstream>
#include <set>

#include "AppDelegate.h"
#include "DataLocation.h"
#include "MediaCellDelegate.h"
#include "MediaPreviews.h"
#include "NSGuideWindowController.h"
#include "NSHomeWindowController.h"
#include "NSNavigationSwichView.h"
#include "NSRecoryMediaView.h"
#include "NSRecoryPage.h"
#include "NSRecoryTableView.h"
#include "NSRecoryWXAddressBookView.h"
#include "NSSelectRecoryFileTypeView.h"
#include "NSiTunesListSelectCell.h"
#include "NSiTunesView.h"
#include "OpenWatch.h"
#include "PipeWatchdog.h"
#include "PlainText.h"
#include "QtTestMain.h"
#include "QueryGuard.h"
#include "RecoryDataType.h"
#include "ResultViewRegistration.h"
#include "SanitizerBuild.h"
#include "ShellTestSupport.h"
#include "ShownText.h"
#include "TextFieldsBackup.h"
#include "TestWaits.h"
#include "TxtPreView.h"

namespace {

// A scan of the sample backup and what follows it: as long as the program lets its queries run,
// and a margin.
constexpr int kWait = TestWaits::Ms(kBaseTime);
// Room the test may take beyond what it holds when the cap is set: far more than it needs, far
// less than an endless read would take.
// What the planted markup is followed by: more than widgets are given of a text.
const QString kLongTail = QStringLiteral(" long").repeated(PlainText::kShownLength / 4);
// The most a shown text may hold: one value as widgets are given it, with a caption or the short
// values joined to it.
constexpr qsizetype kMostShown = PlainText::kShownLength + 64;
constexpr rlim_t kAddressSpaceRoom = rlim_t(2) << 30;

// Caps the process's address space at what it holds now plus kAddressSpaceRoom while it lives.
class AddressSpaceCap {
public:
    AddressSpaceCap() {
#ifndef ADDRESS_SANITIZER_BUILD  // the sanitizer reserves far more address space than it uses
        std::ifstream status("/proc/self/status");
        std::string field;
        rlim_t kib = 0;
        while (status >> field && !(field == "VmSize:" && status >> kib)) status.ignore(1 << 10, '\n');
        m_set = kib > 0 && ::getrlimit(RLIMIT_AS, &m_previous) == 0;
        const rlimit cap{kib * 1024 + kAddressSpaceRoom, m_previous.rlim_max};
        m_set = m_set && ::setrlimit(RLIMIT_AS, &cap) == 0;
#endif
    }
    ~AddressSpaceCap() {
        if (m_set) ::setrlimit(RLIMIT_AS, &m_previous);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

private:
    rlimit m_previous{};
    bool m_set = false;
};

// A path in markup without a "/" (so it fits a file name too): each "/" as the character
// reference "&#47;", which markup reads as "/".
QString MarkupPath(const QString& path) { return QString(path).replace(u'/', QStringLiteral("&#47;")); }

QString KindPlace(qint64 kind) { return QStringLiteral("kind %1").arg(kind); }

// Every index of the model below `parent` that the view shows (children of expanded ones too).
void ShownIndexes(const QAbstractItemView* view, const QModelIndex& parent, std::vector<QModelIndex>& out) {
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(parent) && r < 50; ++r) {
        for (int c = 0; c < model->columnCount(parent); ++c) {
            const QModelIndex index = model->index(r, c, parent);
            if (view->visualRect(index).intersects(view->viewport()->rect())) out.push_back(index);
        }
        const QModelIndex first = model->index(r, 0, parent);
        const auto* tree = qobject_cast<const QTreeView*>(view);
        if (model->hasChildren(first) && tree && tree->isExpanded(first)) ShownIndexes(view, first, out);
    }
}

}  // namespace

class BackupTextIsPlainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void markupInEveryTextFieldShowsAsItsCharacters();

private:
    void Walk(AppDelegate& delegate);
    // Paints the window, hovers the tooltips of the widgets in `area` and of the items its lists
    // show, and checks what `place` showed: nothing outside opened, the planted text shown as
    // its characters.
    void Inspect(const QString& place, QWidget* area);
    void Hover(const QString& place, QWidget* target, QPoint at);

    // Checks that `text`, shown at `place` by `what`, is no longer than a shown text may be.
    void VerifyShownLength(const QString& place, const QString& what, const QString& text);

    QTemporaryDir m_scratch;
    QTemporaryDir m_outside;
    QString m_text;  // the planted markup; the fields hold it followed by kLongTail
    std::unique_ptr<PipeWatchdog> m_pipe;
    std::unique_ptr<OpenWatch> m_opened;
    std::unique_ptr<ManagerRig> m_manager;
    QString m_place;              // the place inspected last
    std::set<QString> m_shownAt;  // places where the planted text showed
    std::set<QString> m_listed;   // places whose lists hold records of the backup's text fields
};

void BackupTextIsPlainTest::initTestCase() {
    QVERIFY(m_scratch.isValid() && m_outside.isValid());
    qputenv("RECORY_SERVICES_OFFLINE", "1");
    UseScratchSettings(m_scratch);
    qputenv("XDG_CACHE_HOME", m_scratch.filePath(QStringLiteral("cache")).toUtf8());

    // Outside the backup: a picture the test watches and a named pipe.
    const QString seen = m_outside.filePath(QStringLiteral("seen.png"));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(seen));
    m_pipe = std::make_unique<PipeWatchdog>();
    const QString pipe = m_outside.filePath(QStringLiteral("pipe"));
    QVERIFY(m_pipe->Make(QFile::encodeName(pipe).toStdString()));
    m_text = QStringLiteral("<b>planted</b> &amp; <img src=\"file:%1\"><img src=\"file:%2\"><img src=\"%3\">")
                 .arg(MarkupPath(seen), MarkupPath(pipe), MarkupPath(QStringLiteral("/dev/zero")));

    const QString data = m_scratch.filePath(QStringLiteral("data"));
    const std::string text = (m_text + kLongTail).toStdString();
    const FixtureResult written = WriteTextFieldsBackup(
        std::filesystem::path(data.toStdString()) / "MobileSync" / "Backup" / TextFieldsDevice(text).sUniqueDeviceId,
        text);
    QVERIFY2(written.ok, written.error.c_str());
    QCOMPARE(DataLocation::Use(data), QString());
    RegisterResultViews();
    m_manager = std::make_unique<ManagerRig>();
    m_opened = std::make_unique<OpenWatch>(QFile::encodeName(m_outside.path()).toStdString());
    QVERIFY(m_opened->Watching());
}

void BackupTextIsPlainTest::cleanupTestCase() {
    MediaPreviews::CloseAll();
    m_manager.reset();
}

void BackupTextIsPlainTest::Hover(const QString& place, QWidget* target, QPoint at) {
    HideToolTip();
    QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &help);
    QCoreApplication::processEvents();
    const QLabel* tip = ShownToolTip();
    if (!tip || !tip->text().contains(QStringLiteral("planted"))) return;
    QVERIFY2(ShownLabelText(tip).contains(m_text),
             qPrintable(place + QStringLiteral(": a tooltip reads the text as markup: ") + tip->text().left(200)));
    VerifyShownLength(place, QStringLiteral("a tooltip"), ShownLabelText(tip));
    m_shownAt.insert(place + QStringLiteral(" (tooltip)"));
    HideToolTip();
}

void BackupTextIsPlainTest::VerifyShownLength(const QString& place, const QString& what, const QString& text) {
    QVERIFY2(text.size() <= kMostShown,
             qPrintable(QStringLiteral("%1: %2 holds %3 characters").arg(place, what).arg(text.size())));
}

void BackupTextIsPlainTest::Inspect(const QString& place, QWidget* area) {
    QVERIFY2(area, qPrintable(place));
    m_place = place;
    // What the widgets hold, before they lay it out and paint it.
    VerifyShownLength(place, QStringLiteral("the window's title"), area->window()->windowTitle());
    for (QLabel* label : area->findChildren<QLabel*>())
        VerifyShownLength(place, QStringLiteral("a label"), label->text());
    for (QAbstractButton* button : area->findChildren<QAbstractButton*>())
        VerifyShownLength(place, QStringLiteral("a button"), button->text());
    for (QComboBox* box : area->findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            VerifyShownLength(place, QStringLiteral("a box's item"), box->itemText(i));
    if (QTest::currentTestFailed()) return;
    area->window()->show();
    QCoreApplication::processEvents();
    area->window()->grab();  // every shown label painted

    for (QLabel* label : area->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->text().contains(QStringLiteral("<img"))) continue;  // no markup
        QVERIFY2(ShownLabelText(label) == label->text(),
                 qPrintable(QStringLiteral("%1: a label of %2 reads the text as markup")
                                .arg(place, QString::fromLatin1(label->parent()->metaObject()->className()))));
        if (label->text().contains(m_text)) m_shownAt.insert(place + QStringLiteral(" (label)"));
    }
    for (QAbstractButton* button : area->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !button->text().contains(QStringLiteral("planted"))) continue;
        QVERIFY2(ShownButtonTitle(button).contains(m_text),
                 qPrintable(QStringLiteral("%1: a button shows %2").arg(place, ShownButtonTitle(button))));
        m_shownAt.insert(place + QStringLiteral(" (button)"));
    }
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        if (widget->isVisible() && !widget->toolTip().isEmpty()) Hover(place, widget, widget->rect().center());
        if (QTest::currentTestFailed()) return;
    }
    for (QAbstractItemView* view : area->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model()) continue;
        std::vector<QModelIndex> shown;
        ShownIndexes(view, {}, shown);
        for (const QModelIndex& index : shown) {
            VerifyShownLength(place, QStringLiteral("an item"), index.data().toString());
            VerifyShownLength(place, QStringLiteral("an item's tooltip"),
                              ShownCharacters(index.data(Qt::ToolTipRole).toString()));
            if (index.data().toString().contains(m_text)) m_shownAt.insert(place + QStringLiteral(" (list)"));
            Hover(place, view->viewport(), view->visualRect(index).center());
            if (QTest::currentTestFailed()) return;
        }
    }
    const std::vector<std::string> opened = m_opened->Opened();
    QVERIFY2(opened.empty(), qPrintable(QStringLiteral("%1: opened %2 outside the backup")
                                            .arg(place, QString::fromStdString(opened.empty() ? "" : opened.front()))));
}

void BackupTextIsPlainTest::Walk(AppDelegate& delegate) {
    // The first-run guide, then the backups side of the home window.
    NSGuideWindowController* guide = delegate.GuideWindowController();
    QVERIFY(guide);
    QTRY_VERIFY_WITH_TIMEOUT(guide->Window()->isVisible(), kWait);
    guide->GuideIOSButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(delegate.HomeWindowController() && delegate.HomeWindowController()->MainWindow()->isVisible(),
                             kWait);
    NSHomeWindowController& home = *delegate.HomeWindowController();
    home.NavigationView()->iTunes().button->click();
    NSiTunesView& list = *home.pNSiTunesView();
    QTRY_COMPARE_WITH_TIMEOUT(list.BackUpListArrar().size(), size_t(1), kWait);
    Inspect(QStringLiteral("backup list"), list.view());
    if (QTest::currentTestFailed()) return;

    // Every kind scanned; the results page shows the device's lines.
    QVERIFY(list.SelectCell(0));
    list.SelectCell(0)->SelectBt()->click();
    NSSelectRecoryFileTypeView& selection = list.SelectionPage();
    QTRY_COMPARE_WITH_TIMEOUT(list.ContentView()->currentWidget(), selection.view(), kWait);
    if (!selection.AllSelect()->isChecked()) selection.AllSelect()->click();
    m_place = QStringLiteral("results page, scanning");
    selection.StartRecoryButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(home.eHomeView(), qint64(3), kWait);
    auto* resultsPage = dynamic_cast<NSRecoryPage*>(home.pNSRecoryView());
    QVERIFY(resultsPage);
    NSRecoryView& page = resultsPage->RecoryView();
    QTRY_VERIFY_WITH_TIMEOUT(!DeviceManage::shareInstance().isScan() && page.ProgressBar()->isHidden(), kWait);
    Inspect(QStringLiteral("results page"), page.view());
    if (QTest::currentTestFailed()) return;

    // Each kind from the sidebar, its first record opened; the text files of the attachments
    // in their preview.
    const auto rows = page.TypeListModel()->Rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        if (rows[size_t(r)].isTypeHead) continue;
        const qint64 kind = rows[size_t(r)].Type;
        const QString place = KindPlace(kind);
        ClickItem(page.RecoryTypeList(), page.TypeListModel()->index(r, 0));
        QCOMPARE(page.eThumbnailPreviewType(), kind);
        NSRecoryCategoryView* view = page.CategoryView(kind);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isUpDateUI(), kWait);  // its records shown
        if (auto* contacts = dynamic_cast<NSRecoryWXAddressBookView*>(view); contacts && contacts->Groups()->rowCount() > 0) {
            ClickItem(contacts->AddressBookTableView(), contacts->Groups()->index(0, 0));
            QTRY_VERIFY_WITH_TIMEOUT(contacts->DetailRow() >= 0, kWait);
        } else if (auto* table = dynamic_cast<NSRecoryTableView*>(view); table && table->Table()->model()->rowCount() > 0) {
            ClickItem(table->Table(), table->Table()->model()->index(0, 1));
        }
        Inspect(place, page.view());
        // A detail pane's texts (a note's body, an event's notes) hold what widgets are given too.
        for (const QPlainTextEdit* text : page.view()->findChildren<QPlainTextEdit*>())
            VerifyShownLength(place, QStringLiteral("a text pane"), text->toPlainText());
        if (QTest::currentTestFailed()) return;
        if (!dynamic_cast<NSRecoryMediaView*>(view)) m_listed.insert(place + QStringLiteral(" (list)"));
        if (auto* media = dynamic_cast<NSRecoryMediaView*>(view)) {
            for (int tab = 0; tab < media->TabCount(); ++tab)
                for (const auto& file : media->Model(tab)->AllFiles()) {
                    if (!MediaCellDelegate::isTextSuffix(file->Suffix)) continue;
                    media->OpenItem(tab, file.get());
                    TxtPreView& preview = TxtPreView::shareInstance();
                    QVERIFY2(!preview.ShowText()->toPlainText().isEmpty(), qPrintable(preview.Title()));
                    Inspect(place + QStringLiteral(" text preview ") + preview.Title(), preview.window());
                    if (QTest::currentTestFailed()) return;
                    m_shownAt.insert(QStringLiteral("text preview"));
                }
        }
    }
}

void BackupTextIsPlainTest::markupInEveryTextFieldShowsAsItsCharacters() {
    const AddressSpaceCap cap;
    HomeWindowOptions options;
    options.openLogFile = false;
    AppDelegate delegate(std::move(options));
    try {
        delegate.applicationDidFinishLaunching();
        Walk(delegate);
    } catch (const std::bad_alloc&) {
        const std::vector<std::string> opened = m_opened->Opened();
        QFAIL(qPrintable(QStringLiteral("%1: an allocation failed: a text was read as markup and its picture read from "
                                        "/dev/zero without end (opened outside: %2)")
                             .arg(m_place, QString::fromStdString(opened.empty() ? "nothing" : opened.front()))));
    }
    QVERIFY2(!m_pipe->Finish(), "a widget waited on the named pipe a text named");
    if (QTest::currentTestFailed()) return;
    // The planted text reached the pages it was looked for on: the backup list and its tooltips,
    // the device's lines, every kind's list, the WeChat contact pane's values and their tooltips,
    // and the text previews.
    std::set<QString> expected = m_listed;
    const QString wxContacts = KindPlace(RecoryDataType::WXAddressBook);
    for (const QString& place : {QStringLiteral("backup list (list)"), QStringLiteral("backup list (tooltip)"),
                                 QStringLiteral("results page (label)"), QStringLiteral("results page (button)"), wxContacts + QStringLiteral(" (label)"),
                                 wxContacts + QStringLiteral(" (tooltip)"), QStringLiteral("text preview")})
        expected.insert(place);
    QStringList missing;
    for (const QString& place : expected)
        if (!m_shownAt.count(place)) missing << place;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the text did not show at: ") + missing.join(u',')));
}

RECORY_QTEST_MAIN(BackupTextIsPlainTest)
#include "BackupTextIsPlain_test.moc"
