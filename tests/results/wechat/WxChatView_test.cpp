// The WeChat chats view: a row per message kind laid out and drawn offscreen (thumbnail and
// video sizes, card and red-packet bubbles, call icons, locations of both sides, empty texts,
// deleted colours), remote pictures asked once however often a row paints, accounts and their
// conversations, the message search (media never match), name search, ticks across accounts and
// the header box, and the save read back field by field and file by file (same-nick accounts,
// same-named conversations, a name with "/" and ",", media named apart within a millisecond, a
// missing picture reported, a SILK voice message as MP3, everything with show-deleted on), and
// media files the backup must not give (a link out of it, a named pipe) read by nothing. Texts of
// 1 MiB reach a row only as far as widgets show them.
#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QTest>

#include "BackupBuilder.h"
#include "BubblePath.h"
#include "CMbdbFileParser.h"
#include "CScanManager.h"
#include "ChatImages.h"
#include "ChatTestSupport.h"
#include "CsvFile.h"
#include "HelperPictures.h"
#include "HelperPlayer.h"
#include "NSLanguage.h"
#include "NSRecoryWXChatRecordView.h"
#include "NSUserDefaults.h"
#include "PlainText.h"
#include "AudPlay.h"
#include "AudioPreView.h"
#include "PhotoPreView.h"
#include "PipeWatchdog.h"
#include "VideoPreView.h"
#include "NSWXChatRecordContentCell.h"
#include "QtTestMain.h"
#include "QuickTimeWriter.h"
#include "ReadingDirections.h"
#include "RemoteImageLoader.h"
#include "SampleDocuments.h"
#include "TestWaits.h"
#include "ViewTestSupport.h"
#include "WritingDirection.h"
#include "WxChatExport.h"
#include "WxChatImages.h"

namespace {
// What a click opens is waited for as long as the program lets a helper decode the picture or load
// the medium, and a margin.
constexpr int kPictureWait = TestWaits::Ms(HelperPictures::kStepLimits.wall);
constexpr int kMediumWait = TestWaits::Ms(HelperPlayer::kStallLimits.wall);
constexpr double kW = 600;
const std::string kRoot = "/var/mobile/Containers/Data/Application/W/Documents/abc";
using Cell = NSWXChatRecordContentCell;

struct Sample {
    QTemporaryDir dir;
    std::shared_ptr<FolderLookup> lookup = std::make_shared<FolderLookup>(dir.path());

    std::shared_ptr<NSWxChatModel> Message(int64_t kind, bool fromMe, const std::string& content, bool deleted = false) {
        auto m = std::make_shared<NSWxChatModel>();
        m->eType = kind;
        m->bFromMe = fromMe;
        m->bDelete = deleted;
        m->Content = content;
        m->csNicek = fromMe ? "Mia" : "Leo, /x";
        m->lTime = 1700000000;
        m->sRoot = kRoot;
        m->Resources = lookup;
        return m;
    }
    void AddMedia(const std::string& content, const std::string& ending, const QByteArray& bytes) {
        lookup->Add(kRoot + "/" + content + ending, bytes);
    }
};

std::shared_ptr<NSWxChatGroup> Group(const std::string& name, std::vector<std::shared_ptr<NSWxChatModel>> messages,
                                     bool deleted = false) {
    auto g = std::make_shared<NSWxChatGroup>();
    g->FrinedWxNicek = name;
    g->Time = "2023-11-14";
    g->bDelete = deleted;
    for (auto& m : messages) g->AddWXSMSContent(m);
    return g;
}

std::shared_ptr<NSWxChatAccount> Account(const std::string& nick,
                                         std::vector<std::pair<std::string, std::shared_ptr<NSWxChatGroup>>> groups) {
    auto a = std::make_shared<NSWxChatAccount>();
    a->sWxNicek = nick;
    for (auto& [key, g] : groups) {
        g->WxNicek = nick;
        a->AddWXChatFriendObj(g, key);
    }
    return a;
}

}  // namespace

class WxChatViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKindDrawn();
    void longTextsAreCutForTheRows();
    void rowsTakeTheReadingSides();
    void nameLineKeepsEachValueInItsDirection();
    void rowTextsReadWhereTheyStand();
    void deletedConversationsReadInTheList();
    void videoSizes_data();
    void videoSizes();
    void remotePicturesAskedOnce();
    void clickOpensPreview();
    void accountsSearchesTicks();
    void ticksSurviveLaterDeliveries();
    void exportReadBack();
    void exportEverythingWithShowDeleted();
    void exportStops();
    void voiceAsMp3();
    void refusedMediaIsNeverRead_data();
    void refusedMediaIsNeverRead();

private:
    QTemporaryDir m_defaults;
};

void WxChatViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    RemoteImageLoader::SetEnabled(true);
}

void WxChatViewTest::everyKindDrawn() {
    Sample s;
    s.AddMedia("Img/leo/1", ".pic_thum", PictureBytes(120, 90));
    s.AddMedia("Video/leo/2", ".video_thum", PictureBytes(250, 100));
    struct Row {
        int64_t kind;
        bool fromMe;
        std::string content;
        QSizeF bubble;  // expected; empty: none
        double grow;
        const char* icon;  // bundle image of the "icon" part, when it has one
    };
    const QSize redPacket = ChatImages::BundleImageSize(WxChatImages::RedPacketImageName());
    const std::vector<Row> rows = {
        {1, false, "Hello", {}, 5, nullptr},
        {1, true, "", {}, 5, nullptr},
        {3, false, "Img/leo/1", {120, 90}, 5, nullptr},
        {43, true, "Video/leo/2", {125, 50}, 5, nullptr},
        {62, false, "Video/none/3", QSizeF(ChatImages::BundleImageSize("DamageVideo")), 5, nullptr},
        {34, false, "Audio/leo/4", {25, 16}, 5, nullptr},
        {49, false, "http://a^^Title^Description", {240, 120}, 0, nullptr},
        {42, true, "leo_id^Leo^", {240, 120}, 5, nullptr},
        {100001, false, "", QSizeF(redPacket), 0, nullptr},
        {100002, false, "", QSizeF(ChatImages::BundleImageSize("WxFileIcon")), 5, nullptr},
        {10000, false, "joined", {}, 5, nullptr},
        {47, false, "", {}, 5, nullptr},
    };
    QImage canvas(int(kW), 240, QImage::Format_ARGB32);
    for (const Row& r : rows) {
        auto m = s.Message(r.kind, r.fromMe, r.content);
        const int height = Cell::RowHeight(*m);
        const ChatCellScene scene = Cell::Scene(*m, kW);
        const QByteArray what = QByteArray::number(qlonglong(r.kind));
        if (!r.bubble.isEmpty()) QCOMPARE(scene.bubble.size(), r.bubble);
        if (r.kind == 1 && r.content.empty()) QVERIFY(scene.bubble.isEmpty());
        if (r.kind == 10000 || r.kind == 47 || (r.kind == 1 && !r.content.empty())) QVERIFY2(!scene.bubble.isEmpty(), what);
        QCOMPARE(scene.grow, r.grow);
        const QRectF head = scene.Part("head")->rect;
        QCOMPARE(head.size(), QSizeF(40, 40));
        if (!scene.bubble.isEmpty()) {
            if (r.fromMe) {
                QCOMPARE(head.right(), kW - 5);
                QVERIFY2(qAbs(scene.bubble.right() - (head.left() - 25)) < 1, what);
                QCOMPARE(scene.tail, qint64(kBubbleRightTop));
            } else {
                QCOMPARE(head.left(), 5.0);
                QCOMPARE(scene.bubble.left(), head.right() + 25);
                QCOMPARE(scene.tail, qint64(kBubbleLeftTop));
            }
            QVERIFY2(scene.bubble.bottom() + scene.grow <= height, what);
        }
        canvas.fill(QColor(246, 246, 246));
        QPainter p(&canvas);
        PaintScene(&p, QRectF(0, 0, kW, height), scene);
        p.end();
        if (r.kind == 1 && !scene.bubble.isEmpty())
            QCOMPARE(canvas.pixelColor(scene.bubble.bottomRight().toPoint() - QPoint(2, 2)), QColor(Qt::white));
    }
    // The name line: time first for a sent message, nick first for a received one, one space
    // between the two, each in its own direction.
    const QString time = WritingDirection::Isolate(CsvFile::TimeText(1700000000));
    QCOMPARE(Cell::Scene(*s.Message(1, true, "x"), kW).Part("name")->text,
             time + " " + WritingDirection::Isolate("Mia"));
    QCOMPARE(Cell::Scene(*s.Message(1, false, "x"), kW).Part("name")->text,
             WritingDirection::Isolate("Leo, /x") + " " + time);
    // A deleted message: name line and text red (how well they read: rowTextsReadWhereTheyStand).
    const ChatCellScene gone = Cell::Scene(*s.Message(1, false, "gone", true), kW);
    QVERIFY(ReadsAsRed(gone.Part("name")->color));
    QVERIFY(ReadsAsRed(gone.Part("content")->color));
    // A call: voice or video icon by the invite type; the duration's text.
    const ChatCellScene voiceCall = Cell::Scene(*s.Message(50, false, "1^75"), kW);
    QCOMPARE(voiceCall.Part("icon")->image, ChatImages::BundleImage("wx_voicecall_2"));
    QCOMPARE(voiceCall.Part("content")->text, Localized("CallFormat2") + ": 1:15");
    QCOMPARE(Cell::Scene(*s.Message(50, false, "0^0"), kW).Part("icon")->image, ChatImages::BundleImage("wx_video_2"));
    // A sent and a received location of one text: bubbles of one size.
    QCOMPARE(Cell::Scene(*s.Message(48, true, "Main St 5"), kW).bubble.size(),
             Cell::Scene(*s.Message(48, false, "Main St 5"), kW).bubble.size());
    // A link card: description above, title below.
    const ChatCellScene link = Cell::Scene(*s.Message(49, false, "http://a^^Title^Description"), kW);
    QCOMPARE(link.Part("upper")->text, QString("Description"));
    QCOMPARE(link.Part("lower")->text, QString("Title"));
    QCOMPARE(link.Part("card")->text, Localized("WxTypeUrl"));
    // A system message: the label, then what it says; a notice's markup reads as its text.
    const QString sys = Localized("WXChatRecordSys");
    QCOMPARE(Cell::Scene(*s.Message(10000, false, "You recalled a message"), kW).Part("content")->text,
             sys + " You recalled a message");
    const std::string recall = "<sysmsg type=\"revokemsg\"><revokemsg><replacemsg><![CDATA[\"Leo\" recalled a "
                               "message]]></replacemsg></revokemsg></sysmsg>";
    QCOMPARE(Cell::Scene(*s.Message(10002, false, recall), kW).Part("content")->text, sys + " \"Leo\" recalled a message");
}

// Every text a row shows (a message, a system line, a location, a link's title and description, a
// card's names, the sender's nick) of 1 MiB: each part of the row holds at most what widgets are
// given, the row is no taller than a list row can be, and it paints.
void WxChatViewTest::longTextsAreCutForTheRows() {
    Sample s;
    const std::string words = QByteArray("word ").repeated((1 << 20) / 5).toStdString();
    const std::pair<int64_t, std::string> messages[] = {
        {1, words},
        {10000, words},
        {48, words},
        {49, "http://a^^" + words + "^" + words},
        {42, words + "^" + words + "^"},
    };
    QImage canvas(int(kW), 400, QImage::Format_ARGB32);
    for (const auto& [kind, content] : messages) {
        auto m = s.Message(kind, false, content);
        m->csNicek = words;
        const QByteArray what = QByteArray::number(qlonglong(kind));
        const int height = Cell::RowHeight(*m);
        QVERIFY2(height < 32768, what + " " + QByteArray::number(height));
        const ChatCellScene scene = Cell::Scene(*m, kW);
        for (const ChatCellPart& part : scene.parts)
            // One shown value, with the short ones joined to it (a time, isolating marks).
            QVERIFY2(part.text.size() <= PlainText::kShownLength + 64, what + " " + part.role.toUtf8());
        QVERIFY2(scene.Part("content") || scene.Part("upper"), what);
        QPainter p(&canvas);
        PaintScene(&p, QRectF(0, 0, kW, height), scene);
    }
}

// The partner's messages stand on the reading side, the account's on the other: right to left
// the rows are mirrored (picture, bubble, tail, name line and the voice mark's direction).
void WxChatViewTest::rowsTakeTheReadingSides() {
    Sample s;
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        for (const bool fromMe : {false, true}) {
            const bool onLeft = fromMe == c.rightToLeft;
            const QByteArray where = c.Name() + (fromMe ? " sent" : " received");
            VerifyRowSide(Cell::Scene(*s.Message(1, fromMe, "Hello"), kW), kW, 5, 25, onLeft, where);
            const ChatCellScene voice = Cell::Scene(*s.Message(34, fromMe, "Audio/leo/4"), kW);
            VerifyRowSide(voice, kW, 5, 25, onLeft, where);
            QVERIFY2(voice.Part("content")->image == ChatImages::BundleImage(onLeft ? "wx_voice_1" : "wx_voice_2"), where);
        }
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// An Arabic nick before the date once turned the date around ("17:06:40 28-05-2025"): laid out
// in the language's direction, the nick stands next to the picture and the date and time read
// left to right after it, in every language and for names of either direction.
void WxChatViewTest::nameLineKeepsEachValueInItsDirection() {
    Sample s;
    const QString shown = CsvFile::TimeText(1700000000);
    const qsizetype hourAt = shown.indexOf(u' ') + 1;
    const struct {
        qint64 language;
        bool fromMe;
        QString nick;
    } cases[] = {
        {NSLanguage::kEnglish, false, QString::fromUtf8("لي وي")}, {NSLanguage::kEnglish, true, QString::fromUtf8("ميا!")},
        {7, false, "Leo, /x"}, {7, true, QString::fromUtf8("ميا")}, {17, false, QString::fromUtf8("ליאו")},
        {17, true, "Mia (home)"}, {3, false, QString::fromUtf8("לאו 2")},
    };
    for (const auto& c : cases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        auto m = s.Message(1, c.fromMe, "x");
        m->csNicek = c.nick.toStdString();
        const ChatCellScene scene = Cell::Scene(*m, kW);
        const ChatCellPart* name = scene.Part("name");
        const bool pictureLeft = scene.Part("head")->rect.left() < kW / 2;
        const QByteArray where = NSLanguage::FolderForCode(c.language).toUtf8() + " " + c.nick.toUtf8();
        QVERIFY2(!name->text.contains("  "), where);
        const qsizetype dateAt = name->text.indexOf(shown);
        const qsizetype nickAt = name->text.indexOf(c.nick);
        QVERIFY2(dateAt >= 0 && nickAt >= 0, where);
        const double year = VisualX(name->text, dateAt + 1, name->direction);
        const double hour = VisualX(name->text, dateAt + hourAt + 1, name->direction);
        const double nick = VisualX(name->text, nickAt + c.nick.size() / 2, name->direction);
        QVERIFY2(year < hour, where);
        QVERIFY2(pictureLeft ? nick < year : nick > hour, where);
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// The texts of a row read at 4.5:1 on what they stand on, in the light and the dark appearance:
// the sender line (nick and time) on the message list, the message's text on its bubble; a
// deleted message's in red; the label of a contact card and of a link on its card.
void WxChatViewTest::rowTextsReadWhereTheyStand() {
    const struct {
        const char* what;
        int64_t kind;
        const char* content;
        bool deleted;
        std::vector<const char*> roles;
    } cases[] = {
        {"text", 1, "Hello", false, {"name", "content"}},
        {"deleted text", 1, "Hello", true, {"name", "content"}},
        {"contact card", 42, "leo_id^Leo^", false, {"card"}},
        {"link", 49, "", false, {"card"}},
    };
    Sample s;
    InEachAppearance([&](const QString& appearance) {
        for (const auto& c : cases) {
            NSRecoryWXChatRecordView view;
            QListView& list = ShownMessageList(view);
            auto m = s.Message(c.kind, false, c.content, c.deleted);
            view.AddRecoryFile(Deliver(RecordList<NSWxChatAccount>{Account("Mia", {{"a", Group("Leo", {m})}})}));
            view.SelectClickEvent(0);
            const ChatCellScene scene = Cell::Scene(*m, list.viewport()->width(), nullptr,
                                                    appearance == Appearance::kDarkAqua);
            VerifyRowTextsRead(list, scene, c.roles, c.deleted, appearance + QStringLiteral(", ") + QLatin1String(c.what));
        }
    });
}

// A deleted conversation's name in the list beside the chat reads at 4.5:1 and in red, on the
// chosen row and on another, in the light and the dark appearance.
void WxChatViewTest::deletedConversationsReadInTheList() {
    Sample s;
    InEachAppearance([&](const QString& appearance) {
        NSRecoryWXChatRecordView view;
        ShownMessageList(view);
        view.AddRecoryFile(Deliver(RecordList<NSWxChatAccount>{
            Account("Mia", {{"a", Group("Anna Weber", {s.Message(1, false, "Hi", true)}, true)},
                            {"b", Group("Bruno Keller", {s.Message(1, false, "Yo", true)}, true)}})}));
        view.SelectClickEvent(0);
        VerifyDeletedNamesRead(view, {QStringLiteral("Anna Weber"), QStringLiteral("Bruno Keller")}, appearance);
    });
}

void WxChatViewTest::videoSizes_data() {
    QTest::addColumn<QSize>("thumb");
    QTest::addColumn<int>("rowHeight");
    QTest::newRow("250x100 shown 125x50") << QSize(250, 100) << 110;
    QTest::newRow("100x100 keeps") << QSize(100, 100) << 160;
}

void WxChatViewTest::videoSizes() {
    QFETCH(QSize, thumb);
    QFETCH(int, rowHeight);
    Sample s;
    s.AddMedia("Video/a/1", ".video_thum", PictureBytes(thumb.width(), thumb.height()));
    const int decodes = ChatImages::Decodes();
    QCOMPARE(Cell::RowHeight(*s.Message(43, false, "Video/a/1")), rowHeight);
    QCOMPARE(ChatImages::Decodes(), decodes);  // the height decoded nothing
}

void WxChatViewTest::remotePicturesAskedOnce() {
    Sample s;
    RemoteImageLoader::shared().Reset();
    // Nothing listens on the discard port: the fetch fails and is not made again.
    auto m = s.Message(1, false, "hi");
    m->WxHeadImageUrl = "http://127.0.0.1:9/head.png";
    auto link = s.Message(49, false, "http://a^http://127.0.0.1:9/thumb.png^T^D");
    link->WxHeadImageUrl = m->WxHeadImageUrl;
    NSRecoryWXChatRecordView::MessageModel model([](const NSWxChatModel& x) { return Cell::RowHeight(x); });
    model.SetRecords({m, link, m});
    QListView list;
    list.resize(600, 500);
    list.setItemDelegate(new Cell(&list));
    list.setModel(&model);
    const int before = RemoteImageLoader::shared().RequestCount();
    for (int i = 0; i < 5; ++i) list.grab();
    QTRY_COMPARE(RemoteImageLoader::shared().RequestCount() - before, 2);  // head image and link picture
    QTest::qWait(200);
    for (int i = 0; i < 5; ++i) list.grab();
    QCOMPARE(RemoteImageLoader::shared().RequestCount() - before, 2);
}

void WxChatViewTest::clickOpensPreview() {
    Sample s;
    s.AddMedia("Img/leo/1", ".pic_thum", PictureBytes(120, 90));
    s.AddMedia("Img/leo/1", ".pic", PictureBytes(640, 480));
    NSRecoryWXChatRecordView::MessageModel model([](const NSWxChatModel& x) { return Cell::RowHeight(x); });
    s.AddMedia("Audio/leo/2", ".aud", QByteArray("#!AMR\n") + QByteArray(64, '\x3c'));
    const std::string soundOnly = EncodeSoundMovie(MakeTune(8000, 1.0), 8000, "mp42");
    s.AddMedia("Video/leo/3", ".mp4", QByteArray(soundOnly.data(), qsizetype(soundOnly.size())));
    model.SetRecords({s.Message(100002, false, ""), s.Message(3, false, "Img/leo/1"), s.Message(34, false, "Audio/leo/2"),
                      s.Message(43, false, "Video/leo/3")});
    QListView list;
    list.resize(600, 500);
    list.setItemDelegate(new Cell(&list));
    list.setModel(&model);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const auto clickButton = [&](int row) {
        const QRect rect = list.visualRect(model.index(row));
        const QRectF button = Cell::Scene(*model.At(row), rect.width()).button;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.topLeft() + button.center().toPoint());
    };
    PhotoPreView::ResetShareInstance();
    clickButton(0);  // a file opens nothing
    QVERIFY(!PhotoPreView::shareInstance().window()->isVisible());
    clickButton(1);  // a picture opens the full picture in the picture window
    QTRY_VERIFY(PhotoPreView::shareInstance().window()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(PhotoPreView::shareInstance().window()->windowTitle(), QString(" (640x480)"),
                              kPictureWait);  // an empty title with the size
    PhotoPreView::ResetShareInstance();
    // A voice message, and a video that holds only sound, play in the audio preview, titled with
    // the voice label and the message's time.
    for (const int row : {2, 3}) {
        clickButton(row);
        QTRY_VERIFY_WITH_TIMEOUT(AudioPreView::HasShareInstance() && AudioPreView::shareInstance().window()->isVisible(),
                                 kMediumWait);  // the video's player found it holds only sound
        QVERIFY(!VideoPreView::Current());
        const QString title = AudioPreView::shareInstance().Title();
        QVERIFY2(title.startsWith(Localized("WXChatRecordAudio") + u' '), qPrintable(title));
        QVERIFY2(title.contains(CsvFile::TimeText(model.At(row)->lTime)), qPrintable(title));
        AudioPreView::ResetShareInstance();
    }
}

void WxChatViewTest::accountsSearchesTicks() {
    Sample s;
    NSRecoryWXChatRecordView view;
    RecordingUpdateDelegate delegate;
    view.setDelegate(&delegate);
    QAbstractItemModelTester tester(view.Proxy());
    QAbstractItemModelTester messagesTester(view.Messages());
    view.StartUpdateUI();
    view.AddRecoryFile(Delivered<NSWxChatAccount>(Deliver(RecordList<NSWxChatAccount>{})));
    QCOMPARE(delegate.counts.back(), std::make_pair(qint64(13), quint64(0)));
    auto leo = Group("Leo", {s.Message(1, false, "Hello Img world"), s.Message(3, false, "Img/leo/1"),
                            s.Message(49, false, "u^^Trip photos^Our trip")});
    auto amy = Group("Amy", {s.Message(1, false, "hi")}, true);
    auto zoe = Group("Zoe", {s.Message(1, false, "z")});
    auto team = Group("Team", {s.Message(1, true, "t"), s.Message(1, true, "u")});
    view.AddRecoryFile(Deliver(RecordList<NSWxChatAccount>{Account("Mia", {{"a", leo}, {"b", amy}, {"c", zoe}}),
                                                             Account("", {{"t", team}})}));
    QCOMPARE(delegate.counts.back(), std::make_pair(qint64(13), quint64(7)));
    QCOMPARE(view.Account()->count(), 2);
    QCOMPARE(view.Account()->itemText(1), Localized("未知昵称"));
    QCOMPARE(view.Proxy()->rowCount(), 3);
    QCOMPARE(view.AllSelectNum(), quint64(4));
    // The message search matches what a message says: not a picture's path, a link's title.
    view.SelectClickEvent(0);
    QCOMPARE(view.Messages()->rowCount(), 3);
    view.SearchKey("IMG");
    QCOMPARE(view.Messages()->rowCount(), 1);
    view.SearchKey("trip");
    QCOMPARE(view.Messages()->rowCount(), 1);
    view.SearchKey("");
    // Ticks: the header box is the account's; the container's all-selected is every account's.
    view.TickRow(0, true);
    view.TickRow(1, true);
    view.TickRow(2, true);
    QVERIFY(view.TableHeadr()->isSelect());
    QCOMPARE(delegate.allSelect.back(), false);
    view.SelectAccountEvent(1);
    QCOMPARE(view.Proxy()->rowCount(), 1);
    QVERIFY(!view.TableHeadr()->isSelect());
    view.HeaderClicked(RecordTableModel::kSelectColumn);
    QCOMPARE(delegate.allSelect.back(), true);
    view.HeaderClicked(RecordTableModel::kSelectColumn);  // off: only this account's ticks go
    QCOMPARE(view.Model()->TickedCount(), 3);
    // The show-deleted filter and the name search work within the account on show.
    view.SelectAccountEvent(0);
    view.SetShowDeleteFile(true);
    QCOMPARE(view.Proxy()->rowCount(), 1);
    view.SetShowDeleteFile(false);
    view.SearchFriendsEvent("o");  // a new name search starts without the account's ticks
    QCOMPARE(view.Proxy()->rowCount(), 2);
    QCOMPARE(view.Model()->TickedCount(), 0);
    // Leaving the page drops everything, the search keys too.
    view.SearchKey("x");
    view.ClearData();
    QCOMPARE(view.GetSearchKey(), QString());
    QCOMPARE(view.Proxy()->LowerKey(), QByteArray());
    QCOMPARE(view.Account()->count(), 0);
}

// Accounts are delivered one at a time: conversations ticked stay ticked when the next account
// arrives, and a whole list chosen (the container's box) takes in the new account's.
void WxChatViewTest::ticksSurviveLaterDeliveries() {
    Sample s;
    NSRecoryWXChatRecordView view;
    RecordingUpdateDelegate delegate;
    view.setDelegate(&delegate);
    view.StartUpdateUI();
    auto leo = Group("Leo", {s.Message(1, false, "hi")});
    auto amy = Group("Amy", {s.Message(1, false, "yo")});
    auto mia = Account("Mia", {{"a", leo}, {"b", amy}});
    view.AddRecoryFile(Deliver(RecordList<NSWxChatAccount>{mia, Account("Bo", {}), Account("Cy", {})}));
    view.TickRow(0, true);  // Leo
    view.AddRecoryFile(Deliver(RecordList<NSWxChatAccount>{mia, Account("Bo", {{"t", Group("Team", {s.Message(1, true, "t")})}}),
                                                             Account("Cy", {})}));
    QCOMPARE(view.Model()->TickedCount(), 1);
    QCOMPARE(view.Conversations()->RecordAt(view.Model()->TickedRows()[0]).get(), leo.get());
    QCOMPARE(delegate.allSelect.back(), false);

    view.AllSelect();  // the box of the kind, before the last account arrived
    const auto bo = Account("Bo", {{"t", Group("Team", {s.Message(1, true, "t")})}});
    view.AddRecoryFile(Deliver(RecordList<NSWxChatAccount>{mia, bo, Account("Cy", {{"z", Group("Zoe", {s.Message(1, false, "z")})}})}));
    QCOMPARE(view.Model()->TickedCount(), 4);
    QCOMPARE(delegate.allSelect.back(), true);
    auto save = view.SaveSnapshot();
    QVERIFY(save != nullptr);
}

void WxChatViewTest::exportReadBack() {
    Sample s;
    s.AddMedia("Img/leo/1", ".pic", "picture one");
    s.AddMedia("Img/leo/2", ".pic", "picture two");
    s.AddMedia("Video/leo/3", ".mp4", "video bytes");
    s.AddMedia("Audio/leo/4", ".aud", QByteArray("#!AMR\n") + QByteArray(20, '\x3c'));
    // Held by the backup but not readable (a folder where the file should be): a failure to tell.
    const QString unreadable = s.lookup->Add(kRoot + "/Video/leo/5.mp4", "x");
    QFile::remove(unreadable);
    QDir().mkdir(unreadable);
    auto text = s.Message(1, false, "one, two\nthree", true);
    text->WxHeadImageUrl = "http://h/1.png";
    auto leo = Group("Leo/Lee, Jr",
                     {text, s.Message(3, false, "Img/leo/1"), s.Message(3, true, "Img/leo/2"), s.Message(3, false, "Img/gone/9"),
                      s.Message(43, false, "Video/leo/3"), s.Message(34, false, "Audio/leo/4"), s.Message(42, false, "leo_id^Leo^"),
                      s.Message(50, true, "1^75"), s.Message(49, false, "http://a^^Title^Desc"), s.Message(100001, false, ""),
                      s.Message(47, false, ""), s.Message(48, false, "Main St, 5"), s.Message(10000, false, "x"), s.Message(62, false, "Video/leo/5")});
    auto twin = Group("Leo/Lee, Jr", {s.Message(1, false, "twin")});
    WxChatExport exported({{0, "Mia", leo}, {0, "Mia", twin}, {1, "Mia", Group("Other", {s.Message(1, false, "o")})}});
    QTemporaryDir out;
    RecordingUpdateDelegate delegate;
    QCOMPARE(RunExport(exported, out.path(), &delegate), 1);  // the unreadable video
    QCOMPARE(delegate.progress, (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}, {3, 3}}));
    const QString main = out.filePath(Localized("WXChatRecord"));
    QCOMPARE(FilesIn(main), QStringList({"Mia", "Mia (2)"}));  // two accounts of one nick
    const QString mia = QDir(main).filePath("Mia");
    QStringList files = FilesIn(mia);
    QCOMPARE(files.size(), 3);  // two conversation files of one name and the resource folder
    QVERIFY(files.contains(Localized("WXChatRecordRes")));
    files.removeAll(Localized("WXChatRecordRes"));
    QCOMPARE(files, QStringList({"Leo_Lee, Jr (2).csv", "Leo_Lee, Jr.csv"}));
    const auto lines = ReadCsv(QDir(mia).filePath(files[1]));
    QCOMPARE(lines.size(), size_t(15));
    QCOMPARE(lines[0].join(','), Localized("WXChatRecordDataStruct"));
    const QString time = CsvFile::TimeText(1700000000);
    QCOMPARE(lines[1], QStringList({"Leo， /x", time, Localized("WXChatRecordReceiveState1"), Localized("WXChatRecordText"),
                                    "one， twothree", Localized("Delete"), "http://h/1.png"}));
    auto field = [&](int line, int f) { return lines[size_t(line)][f]; };
    const QString photos = Localized("WXChatRecordRes") + "/" + Localized("WXChatRecordPhoto") + "/";
    // Two pictures saved within one millisecond still get two names of the same form.
    QVERIFY(QRegularExpression("^" + QRegularExpression::escape(photos) + "\\d+\\.jpg$").match(field(2, 4)).hasMatch());
    QVERIFY(field(3, 4) != field(2, 4));
    QCOMPARE(field(4, 4), QString("null"));
    QFile picture(QDir(mia).filePath(field(3, 4)));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QCOMPARE(picture.readAll(), QByteArray("picture two"));
    QVERIFY(field(5, 4).endsWith(".mp4"));
    // Voice that is not SILK keeps what it is: AMR with its header.
    QVERIFY2(field(6, 4).startsWith(Localized("WXChatRecordRes") + "/" + Localized("WXChatRecordAudio") + "/Leo， _x_"),
             qPrintable(field(6, 4)));
    QVERIFY(field(6, 4).endsWith(".amr"));
    QCOMPARE(field(7, 4), Localized("WXChatRecordMPName") + ":Leo ，" + Localized("WXChatRecordMPWX") + ":" +
                              Localized("WXSMSNum") + ":leo_id");
    QCOMPARE(field(8, 3), Localized("WXChatRecordYuYin"));
    QCOMPARE(field(9, 4), QString("Title http://a"));
    QCOMPARE(field(10, 3), Localized("WXChatRecordHongBao"));
    QCOMPARE(field(11, 4), "[" + Localized("WXChatRecordBQ") + "]");
    QCOMPARE(field(12, 4), QString("Main St， 5"));
    QCOMPARE(field(13, 4), Localized("WXChatRecordSys") + " x");  // a system message with what it says
    QCOMPARE(field(14, 4), QString("null"));
    // A second save writes new files beside the first.
    RunExport(exported, out.path());
    QCOMPARE(FilesIn(out.path()).size(), 2);
}

void WxChatViewTest::exportEverythingWithShowDeleted() {
    Sample s;
    NSRecoryWXChatRecordView view;
    view.StartUpdateUI();
    view.AddRecoryFile(Deliver(RecordList<NSWxChatAccount>{
        Account("Mia", {{"a", Group("Live", {s.Message(1, false, "a")})}, {"b", Group("Gone", {s.Message(1, false, "b")}, true)}})}));
    view.SetShowDeleteFile(true);
    view.AllSelect();
    auto exported = view.SaveSnapshot();
    QTemporaryDir out;
    QCOMPARE(RunExport(*exported, out.path()), 0);
    QCOMPARE(FilesIn(out.filePath(Localized("WXChatRecord") + "/Mia")), QStringList({"Gone.csv", "Live.csv"}));
}

// A stop asked while the second conversation is written ends it after the rows written so far.
void WxChatViewTest::exportStops() {
    Sample s;
    WxChatExport exported({{0, "Mia", Group("A", {s.Message(1, false, "a1"), s.Message(1, false, "a2")})},
                           {0, "Mia", Group("B", {s.Message(1, false, "b1")})},
                           {0, "Mia", Group("C", {s.Message(1, false, "c1")})}});
    QTemporaryDir out;
    RecordingUpdateDelegate delegate;
    delegate.stopAfter = 2;
    RunExport(exported, out.path(), &delegate);
    const QString mia = out.filePath(Localized("WXChatRecord") + "/Mia");
    QCOMPARE(FilesIn(mia), QStringList({"A.csv", "B.csv"}));
    QCOMPARE(ReadCsv(mia + "/A.csv").size(), size_t(3));
    QCOMPARE(ReadCsv(mia + "/B.csv").size(), size_t(1));
}

void WxChatViewTest::voiceAsMp3() {
    const QString silk = QStringLiteral(RECORY_SILK_TESTDATA "/wechat-voice.silk");
    QFile source(silk);
    QVERIFY2(source.open(QIODevice::ReadOnly), "SILK test data missing from tests/data/silk");
    Sample s;
    s.AddMedia("Audio/leo/1", ".aud", source.readAll());
    WxChatExport exported({{0, "Mia", Group("Leo", {s.Message(34, false, "Audio/leo/1")})}});
    QTemporaryDir out;
    const QString failed = ExportFailures(exported, out.path(), [] { return AudPlay::shareInstance().LastError(); });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString mia = out.filePath(Localized("WXChatRecord") + "/Mia");
    const auto lines = ReadCsv(mia + "/Leo.csv");
    QVERIFY(lines[1][4].endsWith(".mp3"));
    QFile mp3(mia + "/" + lines[1][4]);
    QVERIFY(mp3.open(QIODevice::ReadOnly));
    const QByteArray head = mp3.read(3);
    // An MP3 file: an ID3 tag or a frame sync.
    QVERIFY2(head.startsWith("ID3") || (uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0), head.toHex().constData());
    QVERIFY(mp3.size() > 1000);
}

namespace {
// The media files of a picture and a video message below a WeChat account folder.
const char* const kMediaFiles[] = {"Img/leo/1.pic_thum", "Img/leo/1.pic", "Video/leo/2.video_thum",
                                   "Video/leo/2.mp4"};
}  // namespace

void WxChatViewTest::refusedMediaIsNeverRead_data() {
    QTest::addColumn<bool>("scanLookup");  // the scan's own lookup over a backup of the older layout
    QTest::addColumn<bool>("pipe");        // named pipes in place of the files, else links out of the backup
    QTest::newRow("the scan's lookup: links named by the file ID") << true << false;
    QTest::newRow("links out of the backup after the scan") << false << false;
    QTest::newRow("named pipes") << false << true;
}

// Media files that a backup must not give are read by no preview, thumbnail or save: links out
// of the backup folder (in a backup of the older layout, named by the file ID as the manifest
// writes it; or put there after the scan) and named pipes, which never hold up the interface.
// The picture shows the damaged-picture image, its preview and the video's say that there is
// nothing to show, and the save writes "null" for both.
void WxChatViewTest::refusedMediaIsNeverRead() {
    QFETCH(bool, scanLookup);
    QFETCH(bool, pipe);
    QTemporaryDir backup, outside;
    const QString secret = outside.filePath("secret");
    {
        QFile f(secret);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(PictureBytes(333, 111)) > 0);
    }
    PipeWatchdog watchdog;
    const auto replace = [&](const QString& file) {
        QFile::remove(file);
        if (pipe) return watchdog.Make(QFile::encodeName(file).toStdString());
        return QFile::link(secret, file);
    };
    std::shared_ptr<const IResourceLookup> lookup;
    std::string root;
    if (scanLookup) {
        const char* kDomain = "AppDomain-com.tencent.xin";
        BackupBuilder builder;
        for (const char* file : kMediaFiles)
            builder.AddFile(kDomain, std::string("Documents/abc/") + file, "media");
        const std::filesystem::path folder = QFile::encodeName(backup.path()).toStdString();
        QVERIFY(builder.WriteMbdbBackup(folder));
        for (const char* file : kMediaFiles) {
            const std::string id = MakeBackupFileId(kDomain, std::string("Documents/abc/") + file);
            QVERIFY(QFile::remove(backup.filePath(QString::fromStdString(id).toLower())));
            QVERIFY(replace(backup.filePath(QString::fromStdString(id))));  // as the manifest writes the ID
        }
        CMbdbFileParser manifest;
        QVERIFY(manifest.Load((folder / "Manifest.mbdb").string(), folder.string(), 9));
        lookup = CScanManager(0, folder.string(), {}, 9, nullptr, &manifest).MakeResourceLookup();
        root = "/var/mobile/Applications/com.tencent.xin/Documents/abc";
    } else {
        auto folderLookup = std::make_shared<FolderLookup>(backup.path());
        for (const char* file : kMediaFiles) QVERIFY(replace(folderLookup->Add(kRoot + "/" + file, "media")));
        lookup = folderLookup;
        root = kRoot;
    }
    ChatImages::Clear();
    const auto message = [&](int64_t kind, const std::string& content) {
        auto m = std::make_shared<NSWxChatModel>();
        m->eType = kind;
        m->Content = content;
        m->csNicek = "Leo";
        m->lTime = 1700000000;
        m->sRoot = root;
        m->Resources = lookup;
        return m;
    };
    const auto picture = message(3, "Img/leo/1"), video = message(43, "Video/leo/2");

    // The thumbnails: the damaged-picture images, not the picture outside.
    QCOMPARE(WxChatImages::PicThumSize(*picture), ChatImages::BundleImageSize(QStringLiteral("Damage")));
    const QImage damaged = ChatImages::BundleImage(QStringLiteral("Damage"));
    QCOMPARE(WxChatImages::PicThum(*picture).size(), damaged.size());
    QCOMPARE(WxChatImages::VideoThumSize(*video), ChatImages::BundleImageSize(QStringLiteral("DamageVideo")));
    const BackupFilePath full = WxChatImages::PicImageFile(*picture);
    QVERIFY(ChatImages::FileImage(full).isNull() && !ChatImages::Decoding(full));
    // The previews: nothing to show.
    PhotoPreView::ResetShareInstance();
    QVERIFY(Cell::SelectEvent(*picture));
    QCOMPARE(PhotoPreView::shareInstance().Text()->text(), Localized(QStringLiteral("NotResources")));
    QCOMPARE(PhotoPreView::shareInstance().window()->windowTitle(), QString());
    QVERIFY(Cell::SelectEvent(*video));
    QVERIFY(VideoPreView::Current());
    QCOMPARE(VideoPreView::Current()->LoadingText()->text(), Localized(QStringLiteral("FileIsNoExists")));
    QVERIFY(!VideoPreView::Current()->playView());
    VideoPreView::CloseCurrent();
    PhotoPreView::ResetShareInstance();
    // The save: "null" for both, no file written.
    WxChatExport exported({{0, "Mia", Group("Leo", {picture, video})}});
    QTemporaryDir out;
    RunExport(exported, out.path());
    const QString mia = QDir(out.filePath(Localized("WXChatRecord"))).filePath("Mia");
    const auto lines = ReadCsv(QDir(mia).filePath("Leo.csv"));
    QCOMPARE(lines.size(), size_t(3));
    QCOMPARE(lines[1][4], QString("null"));
    QCOMPARE(lines[2][4], QString("null"));
    QDirIterator written(mia, QDir::Files, QDirIterator::Subdirectories);
    while (written.hasNext()) QVERIFY2(written.next().endsWith(".csv"), qPrintable(written.filePath()));
    QVERIFY2(!watchdog.Finish(), "a reader waited on a named pipe");
}

RECORY_QTEST_MAIN(WxChatViewTest)
#include "WxChatView_test.moc"
