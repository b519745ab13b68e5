// One whole recovery through the real program, driven as a person would: the first-run guide,
// the backups side of the home window, the sample backup picked from the list, every offered
// kind ticked and the scan started, the results page waited for, the messages, photos, calendar,
// reminders, notes, bookmarks and WeChat contacts opened, everything ticked and saved into a
// folder chosen in the folder panel. The saved CSV files hold the sample's calls, contacts,
// WeChat contacts, every conversation's texts, its events, reminders, notes and bookmarks
// (deleted ones marked), and the contact pictures arrive as the pictures they are; the photos,
// the video, the voice memo and the message and WhatsApp attachments arrive byte for byte as the
// backup stores them, each in its kind's folder. The voice memo's play button and the WhatsApp
// voice note's bubble open the audio preview, which shows the length and plays (the position
// advances), or, on a machine without an audio output, says exactly that.
// With RECORY_FULLRUN_SHOTS=DIR each stage's window is also kept as a PNG in DIR;
// RECORY_FULLRUN_LANGUAGE=CODE (a language folder such as "ar") runs the program in that language.
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QAudioDevice>
#include <QLabel>
#include <QLibraryInfo>
#include <QMediaDevices>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <map>

#include "AppDelegate.h"
#include "Appearance.h"
#include "AudioPreView.h"
#include "DataLocation.h"
#include "FormatText.h"
#include "MediaCellDelegate.h"
#include "MediaGridView.h"
#include "MediaPreviews.h"
#include "MediaTestSupport.h"
#include "NSGuideWindowController.h"
#include "NSHomeWindowController.h"
#include "NSNavigationSwichView.h"
#include "NSLanguage.h"
#include "NSRecoryChatView.h"
#include "NSRecoryMediaView.h"
#include "NSRecoryPage.h"
#include "NSRecorySMSView.h"
#include "NSRecoryWXAddressBookView.h"
#include "NSSelectRecoryFileTypeView.h"
#include "NSWhatsAppChatRecordChatCell.h"
#include "NSiTunesListSelectCell.h"
#include "NSiTunesView.h"
#include "PersonName.h"
#include "QtTestMain.h"
#include "QtTranslations.h"
#include "QueryGuard.h"
#include "RecoryDataType.h"
#include "ResultViewRegistration.h"
#include "SampleBackup.h"
#include "SamplePhoneData.h"
#include "ShellTestSupport.h"
#include "TestWaits.h"
#include "ViewTestSupport.h"
#include "WhatsAppMessageType.h"

namespace {

// A scan of the sample backup and what follows it: as long as the program lets its queries run,
// and a margin.
constexpr int kWait = TestWaits::Ms(kBaseTime);
constexpr qint64 kSavedKinds[] = {RecoryDataType::SMS,       RecoryDataType::CallLog,   RecoryDataType::Contact,
                                  RecoryDataType::Bookmarks, RecoryDataType::Reminders, RecoryDataType::Memo,
                                  RecoryDataType::Calendar,  RecoryDataType::WhatsApp,  RecoryDataType::WXChat,
                                  RecoryDataType::WXAddressBook};
// The media kinds of the sample and how many files each holds.
constexpr std::pair<qint64, int> kMediaKinds[] = {
    {RecoryDataType::Photo, 6},         {RecoryDataType::Video, 1},
    {RecoryDataType::SMSAttachment, 4}, {RecoryDataType::Music, 1},
    {RecoryDataType::WhatsAppAttachment, 2}, {RecoryDataType::WXAttachment, 2}};

// Keeps a picture of the window at a stage when RECORY_FULLRUN_SHOTS names a folder.
class StageShots {
public:
    StageShots() : m_folder(qEnvironmentVariable("RECORY_FULLRUN_SHOTS")) {
        if (!m_folder.isEmpty()) QDir().mkpath(m_folder);
    }
    void Take(const QString& stage, QWidget* widget) {
        if (m_folder.isEmpty() || !widget) return;
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/%2-%3.png").arg(m_folder).arg(++m_count, 2, 10, QChar(u'0')).arg(stage);
        if (!widget->window()->grab().save(file)) qWarning("could not write %s", qPrintable(file));
    }

private:
    QString m_folder;
    int m_count = 0;
};

// A number as the saved lists show it: its digits, a Chinese number without its country code.
QString SavedNumber(const std::string& text) {
    QString digits;
    for (QChar c : QString::fromStdString(text))
        if (c.isDigit()) digits += c;
    return digits.size() == 13 && digits.startsWith(QStringLiteral("86")) ? digits.mid(2) : digits;
}

// A text as the saved lists hold it: without line breaks, its commas full-width.
QString SavedText(const std::string& text) {
    return QString::fromStdString(text).remove(u'\n').remove(u'\r').replace(u',', QStringLiteral("\uff0c"));
}

QString DeletedText(bool deleted) { return Localized(deleted ? QStringLiteral("Delete") : QStringLiteral("NotDelete")); }

// The audio preview once a click opened a sound in it: it loads and shows the length; Play then
// moves the position on, or, without an audio output, the window says so. Closed at the end.
void PlayOpenedSound(const QString& stage, StageShots& shots) {
    QVERIFY2(AudioPreView::HasShareInstance(), qPrintable(stage));
    AudioPreView& preview = AudioPreView::shareInstance();
    QTRY_VERIFY_WITH_TIMEOUT(preview.Window()->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
    QVERIFY2(!preview.isMessageShown(), qPrintable(stage + u' ' + preview.MessageText()));
    QVERIFY2(preview.duration() > 1.0 && preview.TimerEndText() != QStringLiteral("00:00:00"), qPrintable(stage));
    shots.Take(stage, preview.Window());
    // Every position shown (the sound may have ended by the time the test looks).
    QSignalSpy positions(preview.PositionSlider(), &QSlider::valueChanged);
    const auto furthest = [&positions] {
        int most = 0;
        for (const QList<QVariant>& p : positions) most = std::max(most, p.first().toInt());
        return most;
    };
    QTest::mouseClick(preview.PlayButton(), Qt::LeftButton);
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        QTRY_VERIFY2_WITH_TIMEOUT(furthest() >= 5, qPrintable(stage), kMediumWait);  // half a second played
        shots.Take(stage + QStringLiteral("-playing"), preview.Window());
        preview.StopEvent();
    } else {
        QVERIFY2(preview.isMessageShown(), qPrintable(stage));
        QCOMPARE(preview.MessageText(), Localized(QStringLiteral("AudioNoOutput")));
        shots.Take(stage + QStringLiteral("-no-audio-output"), preview.Window());
    }
    preview.Window()->PressCloseButton();
    QVERIFY(!preview.Window()->isVisible());
}

// The rows of every CSV file in the folder (header lines checked and dropped), with the file's name.
std::vector<std::pair<QString, QStringList>> CsvRows(const QString& folder, const QString& headerKey) {
    std::vector<std::pair<QString, QStringList>> rows;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        const std::vector<QStringList> lines = ReadCsv(folder + u'/' + name);
        if (lines.empty() || lines.front() != Localized(headerKey).split(u',')) {
            qWarning("%s: missing or wrong header", qPrintable(name));
            return {};
        }
        for (size_t i = 1; i < lines.size(); ++i) rows.emplace_back(name, lines[i]);
    }
    return rows;
}

// The rows of the one CSV file named by a localised key in the folder (its header line checked
// and dropped), each checked to have `fields` fields.
std::vector<QStringList> KindRows(const QString& out, const QString& fileKey, const QString& headerKey, int fields) {
    const QString name = Localized(fileKey) + QStringLiteral(".csv");
    std::vector<QStringList> lines = ReadCsv(out + u'/' + name);
    if (lines.empty() || lines.front() != Localized(headerKey).split(u',')) {
        qWarning("%s: missing or wrong header", qPrintable(name));
        return {};
    }
    lines.erase(lines.begin());
    for (const QStringList& row : lines) {
        if (row.size() != fields) {
            qWarning("%s: a row of %d fields: %s", qPrintable(name), int(row.size()), qPrintable(row.join(u'|')));
            return {};
        }
    }
    return lines;
}

// What the saved rows lack of the expected ones and hold beyond them; empty when they are the same.
QByteArray Difference(std::vector<QStringList> saved, std::vector<QStringList> expected) {
    std::sort(saved.begin(), saved.end());
    std::sort(expected.begin(), expected.end());
    std::vector<QStringList> missing, extra;
    std::set_difference(expected.begin(), expected.end(), saved.begin(), saved.end(), std::back_inserter(missing));
    std::set_difference(saved.begin(), saved.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    QString text;
    for (const QStringList& row : missing) text += QStringLiteral("\n  missing: ") + row.join(QStringLiteral(" | "));
    for (const QStringList& row : extra) text += QStringLiteral("\n  not expected: ") + row.join(QStringLiteral(" | "));
    return text.toUtf8();
}

}  // namespace

class FullRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void recoverEverythingFromTheSampleBackup();

private:
    void CheckSavedCalls(const QString& out);
    void CheckSavedContacts(const QString& out);
    void CheckSavedMessages(const QString& out);
    void CheckSavedCalendar(const QString& out);
    void CheckSavedReminders(const QString& out);
    void CheckSavedNotes(const QString& out);
    void CheckSavedBookmarks(const QString& out);
    void CheckSavedMedia(const QString& out, NSRecoryMediaView* view);
    void CheckSavedWhatsApp(const QString& out);
    void CheckSavedWeChat(const QString& out);
    void CheckSavedWeChatContacts(const QString& out);

    QTemporaryDir m_scratch;
    std::unique_ptr<ManagerRig> m_manager;
};

void FullRunTest::initTestCase() {
    QVERIFY(m_scratch.isValid());
    // The start-up reports reach no server, also when the test runs outside the test runner.
    qputenv("RECORY_SERVICES_OFFLINE", "1");
    // The folder panel is answered through its widgets, also where a desktop would offer its own.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    UseScratchSettings(m_scratch);  // a first launch: no settings yet, the guide comes
    if (const QString language = qEnvironmentVariable("RECORY_FULLRUN_LANGUAGE"); !language.isEmpty()) {
        const qint64 code = NSLanguage::CodeForFolder(language);
        QVERIFY2(code >= 0, qPrintable(language));
        NSLanguage::shareInstance().setLanguage(code);
    }
    qputenv("XDG_CACHE_HOME", m_scratch.filePath(QStringLiteral("cache")).toUtf8());

    // The program's start-up: the data location holding the sample backup, the views registered.
    const QString data = m_scratch.filePath(QStringLiteral("data"));
    const std::string udid = SampleDevice(SampleLayout::ManifestDb).sUniqueDeviceId;
    const FixtureResult written = WriteSampleBackup(
        std::filesystem::path(data.toStdString()) / "MobileSync" / "Backup" / udid, SampleLayout::ManifestDb);
    QVERIFY2(written.ok, written.error.c_str());
    QCOMPARE(DataLocation::Use(data), QString());
    RegisterResultViews();
    m_manager = std::make_unique<ManagerRig>();  // no phone connected
}

void FullRunTest::cleanupTestCase() {
    MediaPreviews::CloseAll();  // the preview windows go before the application object
    m_manager.reset();
}

void FullRunTest::recoverEverythingFromTheSampleBackup() {
    StageShots shots;
    HomeWindowOptions options;
    options.openLogFile = false;  // the log would take the test's output
    AppDelegate delegate(std::move(options));
    delegate.applicationDidFinishLaunching();

    // The first-run guide: recovery from the iPhone.
    NSGuideWindowController* guide = delegate.GuideWindowController();
    QVERIFY(guide);
    QTRY_VERIFY_WITH_TIMEOUT(guide->Window()->isVisible(), kWait);
    shots.Take(QStringLiteral("guide"), guide->Window());
    guide->GuideIOSButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(delegate.HomeWindowController() && delegate.HomeWindowController()->MainWindow()->isVisible(),
                             kWait);
    NSHomeWindowController& home = *delegate.HomeWindowController();
    QCOMPARE(home.eHomeView(), qint64(0));
    shots.Take(QStringLiteral("home"), home.MainWindow());

    // The backups side lists the sample backup.
    home.NavigationView()->iTunes().button->click();
    QCOMPARE(home.eHomeView(), qint64(1));
    NSiTunesView& list = *home.pNSiTunesView();
    QTRY_COMPARE_WITH_TIMEOUT(list.BackUpListArrar().size(), size_t(1), kWait);
    QCOMPARE(QString::fromStdString(list.BackUpListArrar().front()->getDeviceName()), QStringLiteral("Sample iPhone"));
    QVERIFY(list.SelectCell(0));
    shots.Take(QStringLiteral("backup-list"), home.MainWindow());

    // Its select button opens the kind selection; every offered kind is ticked.
    list.SelectCell(0)->SelectBt()->click();
    NSSelectRecoryFileTypeView& selection = list.SelectionPage();
    QTRY_COMPARE_WITH_TIMEOUT(list.ContentView()->currentWidget(), selection.view(), kWait);
    if (selection.AllSelect()->isChecked()) selection.AllSelect()->click();  // off, then on: ticked by the box
    QVERIFY(!selection.AllSelect()->isChecked());
    selection.AllSelect()->click();
    QVERIFY(selection.AllSelect()->isChecked());
    for (int kind = 0; kind < RecoryDataType::kKindCount; ++kind) {
        const bool offered = NSSelectRecoryFileTypeView::IsOffered(kind);
        QCOMPARE(selection.SelectFileTypeData().at(size_t(kind)), std::string(offered ? "1" : "0"));
    }
    for (qint64 kind : kSavedKinds) QVERIFY(NSSelectRecoryFileTypeView::IsOffered(int(kind)));
    shots.Take(QStringLiteral("selection"), home.MainWindow());

    // The scan: analysis first, then the results page until the scan ended and every view showed
    // what it received.
    selection.StartRecoryButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(home.eHomeView(), qint64(3), kWait);
    auto* resultsPage = dynamic_cast<NSRecoryPage*>(home.pNSRecoryView());
    QVERIFY(resultsPage);
    NSRecoryView& page = resultsPage->RecoryView();
    QCOMPARE(home.RecoryTabView()->currentWidget(), page.view());
    shots.Take(QStringLiteral("results-start"), home.MainWindow());  // the sample may be scanned already
    const auto view = [&](qint64 kind) { return static_cast<NSRecoryTableView*>(page.CategoryView(kind)); };
    const auto mediaView = [&](qint64 kind) { return static_cast<NSRecoryMediaView*>(page.CategoryView(kind)); };
    const auto state = [&] {
        QString text = QStringLiteral("scanning %1, progress shown %2").arg(DeviceManage::shareInstance().isScan())
                           .arg(page.ProgressBar()->isVisible());
        for (qint64 k : kSavedKinds)
            text += QStringLiteral("; kind %1: waiting %2, records %3").arg(k).arg(view(k)->isUpDateUI()).arg(view(k)->AllSelectNum());
        for (const auto& [k, n] : kMediaKinds)
            text += QStringLiteral("; kind %1: waiting %2, files %3").arg(k).arg(mediaView(k)->isUpDateUI()).arg(mediaView(k)->AllSelectNum());
        return text.toUtf8();
    };
    const auto shownAll = [&] {
        if (DeviceManage::shareInstance().isScan() || !page.ProgressBar()->isHidden()) return false;
        return std::all_of(std::begin(kSavedKinds), std::end(kSavedKinds),
                           [&](qint64 k) { return !view(k)->isUpDateUI() && view(k)->AllSelectNum() > 0; }) &&
               std::all_of(std::begin(kMediaKinds), std::end(kMediaKinds), [&](const auto& kind) {
                   return !mediaView(kind.first)->isUpDateUI() && mediaView(kind.first)->AllSelectNum() == quint64(kind.second);
               });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shownAll(), state().constData(), kWait);
    QVERIFY(page.RecoryAllButton()->isEnabled());
    shots.Take(QStringLiteral("scan-finished"), home.MainWindow());

    // The messages in the sidebar, then the first conversation's bubbles.
    // Opens a kind from the sidebar; `filled`: its table shows rows at once.
    const auto openKind = [&](qint64 kind, bool filled = true) {
        const auto& rows = page.TypeListModel()->Rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const NSSelectRecoryTypeListData& r) {
            return !r.isTypeHead && r.Type == kind;
        });
        QVERIFY(row != rows.end());
        ClickItem(page.RecoryTypeList(), page.TypeListModel()->index(int(row - rows.begin()), 0));
        QCOMPARE(page.eThumbnailPreviewType(), kind);
        QVERIFY(view(kind)->view()->isVisible());
        if (filled) QVERIFY(view(kind)->Table()->model()->rowCount() > 0);
    };
    openKind(RecoryDataType::SMS);
    if (QTest::currentTestFailed()) return;
    auto* sms = static_cast<NSRecorySMSView*>(view(RecoryDataType::SMS));
    ClickItem(sms->Table(), sms->Table()->model()->index(0, 1));
    QTRY_VERIFY_WITH_TIMEOUT(sms->DetailRow() >= 0, kWait);
    QVERIFY(sms->ShownMessages()->rowCount() > 0);
    shots.Take(QStringLiteral("messages"), home.MainWindow());

    // The WhatsApp and WeChat chats: the first conversation's bubbles.
    for (const auto& [kind, stage] : {std::pair{RecoryDataType::WhatsApp, QStringLiteral("whatsapp")},
                                      std::pair{RecoryDataType::WXChat, QStringLiteral("wechat")}}) {
        openKind(kind);
        if (QTest::currentTestFailed()) return;
        auto* chats = static_cast<NSRecoryChatView*>(view(kind));
        ClickItem(chats->Table(), chats->Table()->model()->index(0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(chats->ShownConversation() >= 0, kWait);
        QVERIFY(chats->ChatTableView()->model()->rowCount() > 0);
        shots.Take(stage, home.MainWindow());
    }

    // The voice note of the WhatsApp chat with Emma Parker: a click on its bubble plays it.
    {
        openKind(RecoryDataType::WhatsApp);
        if (QTest::currentTestFailed()) return;
        auto* chats = static_cast<NSRecoryChatView*>(view(RecoryDataType::WhatsApp));
        const QAbstractItemModel* conversations = chats->Table()->model();
        QModelIndex emma;
        for (int r = 0; r < conversations->rowCount() && !emma.isValid(); ++r)
            for (int c = 0; c < conversations->columnCount(); ++c)
                if (conversations->index(r, c).data().toString() == QStringLiteral("Emma Parker")) emma = conversations->index(r, 1);
        QVERIFY(emma.isValid());
        ClickItem(chats->Table(), emma);
        QTRY_COMPARE_WITH_TIMEOUT(chats->ShownConversation(), emma.row(), kWait);
        QListView* bubbles = chats->ChatTableView();
        QModelIndex note;
        for (int r = 0; r < bubbles->model()->rowCount() && !note.isValid(); ++r) {
            const QModelIndex row = bubbles->model()->index(r, 0);
            const auto* m = ChatCellDelegate::MessageAt<NSWhatsAppChatModel>(row);
            if (m && m->eType == WhatsAppMessageType::kVoice) note = row;
        }
        QVERIFY(note.isValid());
        bubbles->scrollTo(note);
        const QRect rect = bubbles->visualRect(note);
        const ChatCellScene scene = NSWhatsAppChatRecordChatCell::Scene(
            *ChatCellDelegate::MessageAt<NSWhatsAppChatModel>(note), rect.width(), rect.height(), Appearance::IsDark(bubbles));
        QVERIFY(!scene.button.isEmpty());
        shots.Take(QStringLiteral("whatsapp-voice-note-chat"), home.MainWindow());
        QTest::mouseClick(bubbles->viewport(), Qt::LeftButton, {}, (QPointF(rect.topLeft()) + scene.button.center()).toPoint());
        PlayOpenedSound(QStringLiteral("whatsapp-voice-note"), shots);
        if (QTest::currentTestFailed()) return;
    }

    // Opens a media kind from the sidebar.
    const auto openMediaKind = [&](qint64 kind) {
        const auto& rows = page.TypeListModel()->Rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const NSSelectRecoryTypeListData& r) {
            return !r.isTypeHead && r.Type == kind;
        });
        QVERIFY(row != rows.end());
        ClickItem(page.RecoryTypeList(), page.TypeListModel()->index(int(row - rows.begin()), 0));
        QVERIFY(mediaView(kind)->view()->isVisible());
    };

    // The voice memo: its item's play button plays it.
    {
        openMediaKind(RecoryDataType::Music);
        if (QTest::currentTestFailed()) return;
        MediaGridView* grid = mediaView(RecoryDataType::Music)->Grid();
        const QModelIndex memo = grid->model()->index(0, 0, grid->model()->index(0, 0));
        const bool rtl = NSLanguage::shareInstance().Direction() == 1;
        shots.Take(QStringLiteral("voice-memos"), home.MainWindow());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->CellDelegate()->ImageRect(grid->visualRect(memo), rtl).center());
        PlayOpenedSound(QStringLiteral("voice-memo"), shots);
        if (QTest::currentTestFailed()) return;
    }

    // The photos: a grid of thumbnails under their days.
    openMediaKind(RecoryDataType::Photo);
    if (QTest::currentTestFailed()) return;
    NSRecoryMediaView* photos = mediaView(RecoryDataType::Photo);
    QTRY_VERIFY_WITH_TIMEOUT(photos->Thumbnails()->Pending() == 0 && photos->Thumbnails()->DecodesStarted() > 0, kPictureWait);
    shots.Take(QStringLiteral("photos"), home.MainWindow());

    // The calendar, reminders and notes with the first record's detail, and the bookmarks.
    const std::pair<qint64, QString> personal[] = {{RecoryDataType::Calendar, QStringLiteral("calendar")},
                                                   {RecoryDataType::Reminders, QStringLiteral("reminders")},
                                                   {RecoryDataType::Memo, QStringLiteral("notes")},
                                                   {RecoryDataType::Bookmarks, QStringLiteral("bookmarks")}};
    for (const auto& [kind, stage] : personal) {
        openKind(kind);
        if (QTest::currentTestFailed()) return;
        NSRecoryTableView* table = view(kind);
        ClickItem(table->Table(), table->Table()->model()->index(0, 1));
        if (kind != RecoryDataType::Bookmarks)  // the bookmarks have no pane
            QTRY_VERIFY_WITH_TIMEOUT(table->DetailRow() >= 0, kWait);
        shots.Take(stage, home.MainWindow());
    }

    // The WeChat contacts: a click on the first group shows its contacts and the first one's detail.
    openKind(RecoryDataType::WXAddressBook, false);
    if (QTest::currentTestFailed()) return;
    auto* wxContacts = static_cast<NSRecoryWXAddressBookView*>(view(RecoryDataType::WXAddressBook));
    ClickItem(wxContacts->AddressBookTableView(), wxContacts->Groups()->index(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(wxContacts->DetailRow() >= 0, kWait);
    QVERIFY(wxContacts->Table()->model()->rowCount() > 0);
    QVERIFY(wxContacts->RightView()->InfoView()->isVisible());
    shots.Take(QStringLiteral("wechat-contacts"), home.MainWindow());

    // Everything ticked by the device's box.
    QVERIFY(!page.DeviceNameButton()->isChecked());
    page.DeviceNameButton()->click();
    QVERIFY(page.DeviceNameButton()->isChecked());
    for (qint64 kind : kSavedKinds) {
        QVERIFY(view(kind)->Model()->TickedCount() > 0);
        QCOMPARE(view(kind)->Model()->TickedCount(), view(kind)->Model()->RecordCount());
    }
    for (const auto& [kind, files] : kMediaKinds) QCOMPARE(mediaView(kind)->TickedCount(), size_t(files));
    shots.Take(QStringLiteral("all-ticked"), home.MainWindow());

    // Save: the folder panel is answered with a scratch folder.
    QTemporaryDir out;
    page.RecoryAllButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(page.FolderPanel() && page.FolderPanel()->isVisible(), kWait);
    QFileDialog* panel = page.FolderPanel();
    panel->setDirectory(out.path());
    // The panel speaks the program's language and reads in its direction: Qt's own texts come
    // from Qt's catalogue of the language, where the system has one.
    const bool rightToLeft = NSLanguage::shareInstance().Direction() == 1;
    QCOMPARE(panel->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto* lookIn = panel->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    const QString folder = NSLanguage::FolderForCode(NSLanguage::shareInstance().UseLanguage());
    if (folder != u"en" && QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_") +
                                         QtTranslations::CatalogueName(folder) + QStringLiteral(".qm")))
        QVERIFY2(lookIn->text() != QStringLiteral("Look in:"), qPrintable(lookIn->text()));
    QPushButton* save = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == Localized("SaveBt")) save = b;
    QVERIFY(save);
    shots.Take(QStringLiteral("folder-panel"), panel);
    QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), kWait);
    save->click();

    // The save runs on its thread; its end is told in a sheet, answered without opening the folder.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isSaving() && ShownAlerts().size() == 1, kWait);
    QMessageBox* done = ShownAlerts().front();
    QVERIFY(ShowsSentenceAndPath(done, FormatText(Localized("RecorySavePath"), {QString()}).trimmed(), out.path()));
    shots.Take(QStringLiteral("saved"), home.MainWindow());
    shots.Take(QStringLiteral("saved-alert"), done);
    const int savedViews = int(std::size(kSavedKinds) + std::size(kMediaKinds));
    QCOMPARE(page.SaveFileProgressNum(), savedViews);
    QCOMPARE(page.SaveFileProgressAllNum(), savedViews);
    for (QAbstractButton* b : done->buttons())
        if (b->text() == Localized("关闭")) b->click();
    QTRY_VERIFY_WITH_TIMEOUT(ShownAlerts().empty(), kWait);
    QVERIFY(!page.SaveWindow()->isVisible());

    QStringList expectedEntries{Localized("SMS"), Localized("联系人"), QStringLiteral("WhatsApp"),
                                Localized("WXChatRecord")};
    for (const char* file : {"CallLog", "Calendar", "Reminders", "Memo", "Bookmarks", "WXAddressBook"})
        expectedEntries << Localized(QString::fromLatin1(file)) + QStringLiteral(".csv");
    for (const auto& [kind, files] : kMediaKinds) expectedEntries << Localized(NSRecoryMediaView::FolderKey(kind));
    expectedEntries.sort();
    QCOMPARE(FilesIn(out.path()), expectedEntries);  // one file per table kind, the folders of the others
    CheckSavedCalls(out.path());
    CheckSavedContacts(out.path());
    CheckSavedMessages(out.path());
    CheckSavedWhatsApp(out.path());
    CheckSavedWeChat(out.path());
    CheckSavedWeChatContacts(out.path());
    CheckSavedCalendar(out.path());
    CheckSavedReminders(out.path());
    CheckSavedNotes(out.path());
    CheckSavedBookmarks(out.path());
    for (const auto& [kind, files] : kMediaKinds) CheckSavedMedia(out.path(), mediaView(kind));
}

// Calls: one file, every call of the sample with its number and whether it was deleted.
void FullRunTest::CheckSavedCalls(const QString& out) {
    std::vector<QStringList> saved, expected;
    for (const QStringList& row : KindRows(out, QStringLiteral("CallLog"), QStringLiteral("CallLogDataStruct"), 6))
        saved.push_back({row[1], row[5]});
    for (const phonedb::Call& c : sample::Calls().calls) expected.push_back({SavedNumber(c.address), DeletedText(c.deleted)});
    QCOMPARE(Difference(saved, expected), QByteArray());
}

// Contacts: one row per number of each person (name as last and first name joined, or the
// organisation), deleted people marked; the two pictures copied unchanged, each named in its
// person's row.
void FullRunTest::CheckSavedContacts(const QString& out) {
    const QString folder = out + u'/' + Localized("联系人");
    const auto contacts = CsvRows(folder, QStringLiteral("ContactDataStruct"));
    std::vector<QStringList> saved, expected;
    for (const auto& [file, row] : contacts) {
        QCOMPARE(file, Localized("联系人") + QStringLiteral(".csv"));
        QCOMPARE(row.size(), 5);
        saved.push_back({row[0], row[1], row[4]});
    }
    std::map<QString, std::string> pictureOf;  // by name
    for (const phonedb::Person& p : sample::AddressBook().persons) {
        const QString name = p.first.empty() && p.last.empty() ? QString::fromStdString(p.organization)
                                                               : QString::fromStdString(JoinPersonName(p.last, p.first));
        for (const std::string& phone : p.phones) expected.push_back({name, SavedNumber(phone), DeletedText(p.deleted)});
        if (!p.image.empty()) pictureOf[name] = p.image;
    }
    QCOMPARE(Difference(saved, expected), QByteArray());

    const QStringList pictures = QDir(folder).entryList(QDir::Files, QDir::Name).filter(QRegularExpression("\\.(jpg|png)$"));
    QCOMPARE(pictures.size(), int(pictureOf.size()));
    for (const QString& picture : pictures) {
        const auto row = std::find_if(contacts.begin(), contacts.end(), [&](const auto& r) { return r.second.value(3) == picture; });
        QVERIFY2(row != contacts.end(), qPrintable(picture));
        QVERIFY2(pictureOf.count(row->second[0]), qPrintable(row->second[0]));
        QFile file(folder + u'/' + picture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().toStdString() == pictureOf[row->second[0]], qPrintable(picture));
        pictureOf.erase(row->second[0]);
    }
}

// Messages: one file per conversation, named by its address; every message of the sample, its
// text cleaned for the list, deleted ones marked.
void FullRunTest::CheckSavedMessages(const QString& out) {
    const QString folder = out + u'/' + Localized("SMS");
    std::vector<QStringList> saved, expected;
    for (const auto& [file, row] : CsvRows(folder, QStringLiteral("SMSDataStruct"))) {
        QCOMPARE(row.size(), 6);
        QCOMPARE(row[0] + QStringLiteral(".csv"), file);
        saved.push_back({row[5], row[4]});
    }
    const phonedb::SmsDatabase sample = sample::Messages(true);
    for (const phonedb::SmsMessage& m : sample.messages) expected.push_back({SavedText(m.text), DeletedText(m.deleted)});
    QCOMPARE(Difference(saved, expected), QByteArray());
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), int(sample.handles.size()));
}

// WhatsApp: a folder per conversation holding its CSV file; every text of the sample's chats with
// its deleted mark; the photo copied into the conversation's picture folder as the picture it is.
void FullRunTest::CheckSavedWhatsApp(const QString& out) {
    const QString folder = out + QStringLiteral("/WhatsApp");
    QCOMPARE(FilesIn(folder), QStringList({QStringLiteral("Emma Parker"), QStringLiteral("Hiking club"), QStringLiteral("陈伟")}));
    std::vector<QStringList> saved;
    for (const QString& chat : FilesIn(folder)) {
        for (const auto& [file, row] : CsvRows(folder + u'/' + chat, QStringLiteral("昵称,时间,类型,内容类型,内容,是否删除"))) {
            QCOMPARE(file, chat + QStringLiteral(".csv"));
            QCOMPARE(row.size(), 6);
            if (row[3] == Localized("WXChatRecordText")) saved.push_back({row[4], row[5]});
        }
    }
    std::vector<QStringList> expected;
    for (const auto& [text, deleted] : std::vector<std::pair<std::string, bool>>{
             {"Did you get home safely?", false}, {"Yes, thanks for the lift!", false},
             {"Delete this, wrong chat", true}, {"明天上午十点开会。", false}, {"好的，我会准时到。", false},
             {"Saturday: Golden Gate, 8am", false}, {"Count me in", false}, {"Forget it, the trail is closed", true}})
        expected.push_back({SavedText(text), DeletedText(deleted)});
    QCOMPARE(Difference(saved, expected), QByteArray());
    const QString pictures = folder + QStringLiteral("/Emma Parker/") + Localized("WXChatRecordPhoto");
    QCOMPARE(FilesIn(pictures), QStringList({QStringLiteral("4f1a9c2e-beach.jpg")}));
    QCOMPARE(QImage(pictures + QStringLiteral("/4f1a9c2e-beach.jpg")).size(), QSize(200, 150));
}

// WeChat: a folder per account of the sample with a CSV file per conversation; texts of their
// messages each on one line with their deleted marks.
void FullRunTest::CheckSavedWeChat(const QString& out) {
    const QString folder = out + u'/' + Localized("WXChatRecord");
    QCOMPARE(FilesIn(folder), QStringList({QStringLiteral("Leo Wang"), QStringLiteral("Mia Chen")}));
    const std::map<QString, QStringList> chats = {
        {QStringLiteral("Mia Chen"), {"Li Wei.csv", "City News.csv", "Old Friend.csv"}},
        {QStringLiteral("Leo Wang"), {"Sun Mei.csv"}}};
    std::vector<QStringList> saved;
    QStringList pictures;  // saved pictures, relative to their account folder
    for (const auto& [nick, expectedFiles] : chats) {
        const QString account = folder + u'/' + nick;
        const QStringList files = QDir(account).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        for (const QString& chat : expectedFiles) QVERIFY2(files.contains(chat), qPrintable(files.join(u'|')));
        for (const auto& [file, row] : CsvRows(account, QStringLiteral("WXChatRecordDataStruct"))) {
            QCOMPARE(row.size(), 7);
            saved.push_back({row[4], row[5]});
            if (row[3] == Localized("WXChatRecordPhoto") && row[4].endsWith(QStringLiteral(".jpg")))
                pictures << account + u'/' + row[4];
        }
    }
    const QString sys = Localized("WXChatRecordSys") + u' ';
    for (const QStringList& expected : std::vector<QStringList>{
             {QStringLiteral("Are we still on for dinner tonight?"), DeletedText(false)},
             {QStringLiteral("Yes! 7 pm at the noodle place."), DeletedText(false)},
             {QStringLiteral("I will."), DeletedText(false)},
             {QStringLiteral("Have you started the new novel?"), DeletedText(false)},
             {QStringLiteral("Did you like the ending?"), DeletedText(true)},
             // System texts with what they say (the save turns commas into full-width ones).
             {sys + QStringLiteral("You have added Li Wei as your WeChat contact. Start chatting!"), DeletedText(false)},
             {sys + QStringLiteral("\"Zhao Yu\" invited you and \"Sun Li\" to the group chat"), DeletedText(false)},
             {sys + QStringLiteral("\"Zhao Yu\" recalled a message"), DeletedText(false)},
             // Deleted ones, and a plain system text whose inline link is saved as its words.
             {sys + QStringLiteral("\"Zhao Yu\" invited \"Chen Jie\" to the group chat"), DeletedText(true)},
             {sys + QStringLiteral("Old Friend has enabled friend confirmation. You are not yet friends. "
                                   "Send Friend Request"),
              DeletedText(true)},
             {QStringLiteral("Photo from the summit"), DeletedText(false)}})
        QVERIFY2(std::find(saved.begin(), saved.end(), expected) != saved.end(), qPrintable(expected.join(u'|')));
    // The live picture of the conversation whose partner is unknown is saved (the friend's
    // picture has no file in the sample).
    QCOMPARE(pictures.size(), 1);
    for (const QString& picture : pictures) {
        QFile file(picture);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(picture));
        QVERIFY(file.read(2) == QByteArray("\xFF\xD8"));
    }
}

// WeChat contacts, everything ticked: one file with every contact entry of both accounts of the
// sample, nine fields each; a person who is also a member of a group chat is written twice.
void FullRunTest::CheckSavedWeChatContacts(const QString& out) {
    const std::vector<QStringList> rows =
        KindRows(out, QStringLiteral("WXAddressBook"), QStringLiteral("WXAddressBookDataStruct"), 9);
    QCOMPARE(int(rows.size()), 16);
    const QString live = DeletedText(false), deleted = DeletedText(true);
    const QStringList sunMei = {"Sun Mei", "Mei", "wxid_sunmei22", "sunmei", "CN/Guangdong/Shenzhen", "13712345678",
                                "Reading every day", live, "https://img.example/sunmei.jpg"};
    QCOMPARE(std::count(rows.begin(), rows.end(), sunMei), 2);
    for (const QStringList& expected : std::vector<QStringList>{
             {"Li Wei", "Wei", "wxid_liwei88", "liwei", "Shanghai/Huangpu/", "", "", deleted, ""},
             {"City News", "", "gh_citynews", "citynews", "", "", "", deleted, ""},
             {"Weather Daily", "", "gh_weatherdaily", "weatherdaily", "", "", "Forecasts every morning", live, ""}})
        QVERIFY2(std::find(rows.begin(), rows.end(), expected) != rows.end(), qPrintable(expected.join(u'|')));
}

// Calendar: the sample's six events with their places (an event without one: "Unknown"), the
// job interview and the surprise party deleted; start before end, both to the second.
void FullRunTest::CheckSavedCalendar(const QString& out) {
    std::vector<QStringList> saved;
    for (const QStringList& row : KindRows(out, QStringLiteral("Calendar"), QStringLiteral("CalendarDataStruct"), 6)) {
        QVERIFY2(row[2].size() == 19 && row[2] < row[3], qPrintable(row.join(u'|')));
        saved.push_back({row[0], row[1], row[5]});
    }
    const QString live = DeletedText(false), deleted = DeletedText(true);
    const std::vector<QStringList> expected = {
        {"Team meeting", "Room 4B", live},
        {"Dentist", "Bay Dental Clinic", live},
        {"Dinner with Emma", "Italian place on Market St", live},
        {"Flight to Lisbon", "SFO", live},
        {"Job interview", Localized("Unknown"), deleted},
        {"Surprise party", "Olivia's flat", deleted},
    };
    QCOMPARE(Difference(saved, expected), QByteArray());
}

// Reminders: the four of the calendar database and the four of the reminder store, a deleted
// one in each; the completed milk in its list at its place, the parcel at the post office.
void FullRunTest::CheckSavedReminders(const QString& out) {
    std::vector<QStringList> saved;
    QStringList milk, parcel;
    for (const QStringList& row : KindRows(out, QStringLiteral("Reminders"), QStringLiteral("RemindersDataStruct"), 7)) {
        saved.push_back({row[0], row[6]});
        if (row[0] == QStringLiteral("Buy milk")) milk = row;
        if (row[0] == QStringLiteral("Pick up parcel")) parcel = row;
    }
    const QString live = DeletedText(false), deleted = DeletedText(true);
    const std::vector<QStringList> expected = {
        {"Renew passport", live}, {"Buy milk", live},         {"Pay rent", live},     {"Call the bank", deleted},
        {"Water the plants", live}, {"Pick up parcel", live}, {"Book holiday", live}, {"Cancel gym membership", deleted},
    };
    QCOMPARE(Difference(saved, expected), QByteArray());
    QCOMPARE(milk.mid(1, 3), (QStringList{"Groceries", "Corner shop", Localized("CompleteCell")}));
    QCOMPARE(parcel.at(2), SavedText("Post office, 24th St"));
}

// Notes: the sample's six notes, each on one line with its text as title and text; the long
// deleted recipe whole.
void FullRunTest::CheckSavedNotes(const QString& out) {
    std::vector<QStringList> saved;
    for (const QStringList& row : KindRows(out, QStringLiteral("Memo"), QStringLiteral("MemoDataStruct"), 4)) {
        QCOMPARE(row[0], row[2]);
        // The recipe is long: its start and length stand for it.
        if (row[0].startsWith(QStringLiteral("Grandma's apple pie"))) {
            QVERIFY(row[2].size() > 8000);  // 9000 bytes and more, less its line breaks
            saved.push_back({QStringLiteral("Grandma's apple pie"), row[3]});
        } else {
            saved.push_back({row[0], row[3]});
        }
    }
    const QString live = DeletedText(false), deleted = DeletedText(true);
    const std::vector<QStringList> expected = {
        {SavedText("Shopping list\nMilk, eggs, bread, apples"), live},
        {SavedText("Books to read\nThe Overstory\nKlara and the Sun"), live},
        {SavedText("Wi-Fi at the cabin\nNetwork: Cabin5G\nPassword on the fridge"), live},
        {SavedText("Gift ideas for Mum: scarf, tea set"), live},
        {"Grandma's apple pie", deleted},
        {SavedText("Old password hints\nfirst pet + year"), deleted},
    };
    QCOMPARE(Difference(saved, expected), QByteArray());
}

// Bookmarks: the six with an address (the folder has none), two of them deleted.
void FullRunTest::CheckSavedBookmarks(const QString& out) {
    std::vector<QStringList> saved;
    for (const QStringList& row : KindRows(out, QStringLiteral("Bookmarks"), QStringLiteral("BookmarksDataStruct"), 3))
        saved.push_back(row);
    const QString live = DeletedText(false), deleted = DeletedText(true);
    const std::vector<QStringList> expected = {
        {"City News", "https://news.example.com/", live},
        {"Weather", "https://weather.example.org/sf", live},
        {"Train times", "https://trains.example.net/timetable", live},
        {"Flight check-in", "https://air.example.com/checkin", deleted},
        {"Flat listings", "https://flats.example.com/search?city=sf", deleted},
        {"Library", "https://library.example.org/", live},
    };
    QCOMPARE(Difference(saved, expected), QByteArray());
}

// Media: the kind's folder holds one file per found file, under its name, with the bytes the
// backup stores for it.
void FullRunTest::CheckSavedMedia(const QString& out, NSRecoryMediaView* view) {
    const QString folder = out + u'/' + Localized(NSRecoryMediaView::FolderKey(view->RecoryType()));
    QStringList expected;
    for (int tab = 0; tab < view->TabCount(); ++tab) {
        for (const FileDataPtr& file : view->Model(tab)->AllFiles()) {
            expected << file->Name();
            const std::optional<BackupFilePath> stored = file->StoredFile();
            QVERIFY2(stored, file->SHA1.c_str());
            QFile source(QFile::decodeName(stored->path.c_str())), saved(folder + u'/' + file->Name());
            QVERIFY(source.open(QIODevice::ReadOnly));
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(saved.fileName()));
            QVERIFY2(saved.readAll() == source.readAll(), qPrintable(saved.fileName()));
        }
    }
    expected.sort();
    QCOMPARE(FilesIn(folder), expected);
}

RECORY_QTEST_MAIN(FullRunTest)
#include "FullRun_test.moc"
