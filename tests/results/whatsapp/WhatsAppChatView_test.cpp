// The WhatsApp chats view: a row per message kind laid out and drawn offscreen (picture sizes,
// sides, system lines, empty texts, deleted colours), the open button's action per file kind,
// the first store only, the message count, the name and message searches, ticks, and the save
// read back field by field and file by file (same-named conversations, a name with "/" and
// ",", media copied, a missing file reported, a second save into the same folder). Texts of 1 MiB
// reach a row only as far as widgets show them.
#include <QAbstractItemModelTester>
#include <QPainter>
#include <QTest>

#include "AudioPreView.h"
#include "ChatImages.h"
#include "ChatPreviews.h"
#include "ChatTestSupport.h"
#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecoryWhatsAppChatRecordView.h"
#include "NSUserDefaults.h"
#include "PlainText.h"
#include "NSWhatsAppChatRecordChatCell.h"
#include "QtTestMain.h"
#include "QuickTimeWriter.h"
#include "ReadingDirections.h"
#include "SampleDocuments.h"
#include "VideoPreView.h"
#include "ViewTestSupport.h"
#include "WhatsAppChatExport.h"
#include "WhatsAppChatImages.h"
#include "WhatsAppMessageType.h"

namespace {
constexpr double kW = 600;
const std::string kRoot = "/var/mobile/Containers/Shared/AppGroup/X/";

using Cell = NSWhatsAppChatRecordChatCell;

struct Sample {
    QTemporaryDir dir;
    std::shared_ptr<FolderLookup> lookup = std::make_shared<FolderLookup>(dir.path());

    std::shared_ptr<NSWhatsAppChatModel> Message(int64_t type, bool fromMe, const std::string& text,
                                                 const std::string& file = {}, bool deleted = false) {
        auto m = std::make_shared<NSWhatsAppChatModel>();
        m->eType = type;
        m->bFromMe = fromMe;
        m->bDelete = deleted;
        m->sMsg = text;
        m->sFile = file;
        m->sNickname = fromMe ? "Me" : "Anna";
        m->DateTime = "2021-03-04 10:11:12";
        m->sRoot = kRoot;
        m->Resources = lookup;
        return m;
    }
    // Stores a picture as the thumbnail of `file` (and the file itself when `full`).
    // The picture and its thumbnail; a picture named ".webp" is a real WebP (a sticker), as the
    // phone keeps it.
    void AddPicture(const std::string& file, QSize size, bool full = true) {
        std::string thumb = file.substr(0, file.rfind('.')) + ".thumb";
        lookup->Add(kRoot + "Message/" + thumb, PictureBytes(size.width(), size.height()));
        const char* format = file.ends_with(".webp") ? "WEBP" : "PNG";
        if (full) lookup->Add(kRoot + "Message/" + file, PictureBytes(size.width(), size.height(), Qt::darkCyan, format));
    }
};

std::shared_ptr<NSWhatsAppChatGroup> Group(const std::string& name,
                                           std::vector<std::shared_ptr<NSWhatsAppChatModel>> messages) {
    auto g = std::make_shared<NSWhatsAppChatGroup>();
    g->sNickname = name;
    g->DateTime = "2021-03-04";
    for (auto& m : messages) {
        g->bDelete = g->bDelete || m->bDelete;
        g->AddChatModel(m);
    }
    return g;
}

Delivered<NSWhatsAppAccount> Accounts(std::vector<std::vector<std::shared_ptr<NSWhatsAppChatGroup>>> stores) {
    RecordList<NSWhatsAppAccount> list;
    for (auto& groups : stores) {
        auto a = std::make_shared<NSWhatsAppAccount>();
        a->sRoot = kRoot;
        a->ChatGroupList = groups;
        list.push_back(a);
    }
    return Deliver(std::move(list));
}

struct ShownView : NSRecoryWhatsAppChatRecordView {
    using NSRecoryWhatsAppChatRecordView::NSRecoryWhatsAppChatRecordView;
    void Show(int row) { SelectClickEvent(row); }
};

}  // namespace

class WhatsAppChatViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKindDrawn();
    void longTextsAreCutForTheRows();
    void rowsTakeTheReadingSides();
    void rowTextsReadWhereTheyStand();
    void deletedConversationsReadInTheList();
    void pictureSizes_data();
    void pictureSizes();
    void openAction_data();
    void openAction();
    void videoOfOnlySoundOpensTheTitledAudioPreview();
    void firstStoreCountAndSearches();
    void ticks();
    void exportReadBack();
    void exportStops();

private:
    QTemporaryDir m_defaults;
};

void WhatsAppChatViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void WhatsAppChatViewTest::everyKindDrawn() {
    Sample s;
    s.AddPicture("Media/a/p.jpg", {400, 300});
    s.AddPicture("Media/a/v.mp4", {200, 120}, false);
    s.AddPicture("Media/a/s.webp", {80, 80});
    struct Row {
        int64_t type;
        bool fromMe;
        const char* text;
        const char* file;
        QSizeF content;  // expected content size; empty: no bubble
        bool hasHead;
    };
    const std::vector<Row> rows = {
        {0, false, "Hello there", "", {}, true},  {0, true, "", "", {}, true},
        {1, false, "", "Media/a/p.jpg", {100, 75}, true}, {2, true, "", "Media/a/v.mp4", {100, 60}, true},
        {3, false, "", "Media/a/x.opus", {35, 20}, true}, {4, false, "", "", {220, 90}, true},
        {5, true, "", "", {}, true},              {6, false, "joined", "", {}, false},
        {8, false, "", "Media/a/f.pdf", {}, true}, {10, false, "x", "", {}, false},
        {11, false, "", "Media/a/missing.mp4", {}, true}, {15, true, "", "Media/a/s.webp", {80, 80}, true},
        {10000, false, "", "", {}, true},         {77, false, "odd type", "", {}, true},
    };
    QImage canvas(int(kW), 200, QImage::Format_ARGB32);
    for (const Row& r : rows) {
        auto m = s.Message(r.type, r.fromMe, r.text, r.file);
        if (r.type == 5) m->sLocation = "[52.520000,13.405000]";
        const int height = Cell::RowHeight(*m);
        const ChatCellScene scene = Cell::Scene(*m, kW, height, false);
        const QByteArray what = QByteArray::number(qlonglong(r.type));
        QCOMPARE_GE(height, 60);
        QVERIFY2((scene.Part("head") != nullptr) == r.hasHead, what);
        if (!r.content.isEmpty()) QCOMPARE(scene.bubble.size(), r.content);
        if (r.type == 0 && r.text[0] == 0) QVERIFY(scene.bubble.isEmpty());
        if (r.hasHead && !scene.bubble.isEmpty()) {
            const QRectF head = scene.Part("head")->rect;
            // The partner's picture at the left edge and the bubble right of it; the owner's mirrored.
            if (r.fromMe) {
                QCOMPARE(head.right(), kW - 10);
                QCOMPARE(scene.bubble.right(), head.left() - 25);
            } else {
                QCOMPARE(head.left(), 10.0);
                QCOMPARE(scene.bubble.left(), head.right() + 25);
            }
            // Everything of the row stays inside it (the bubble grows 5 around its content).
            QVERIFY2(scene.bubble.bottom() + 5 <= height, what);
        }
        if (r.type == 6 || r.type == 10) {
            QVERIFY(scene.bubble.isEmpty());
            QCOMPARE(scene.Part("system")->text, Localized("WXChatRecordSys"));
        }
        // Drawn offscreen: the bubble's colour inside the content's top left corner.
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        PaintScene(&p, QRectF(0, 0, kW, height), scene);
        p.end();
        if (!scene.bubble.isEmpty() && r.type == 0)
            QCOMPARE(canvas.pixelColor(scene.bubble.topLeft().toPoint() + QPoint(1, 1)), QColor(235, 235, 235));
    }
    // A deleted message: name and text red; the same cell for a live one: normal colours.
    auto gone = s.Message(0, false, "gone", {}, true);
    QVERIFY(ReadsAsRed(Cell::Scene(*gone, kW, 80, false).Part("name")->color));
    QVERIFY(ReadsAsRed(Cell::Scene(*gone, kW, 80, false).Part("content")->color));
    auto live = s.Message(0, false, "here");
    QCOMPARE(Cell::Scene(*live, kW, 80, true).Part("name")->color, QColor(Qt::white));
    QCOMPARE(Cell::Scene(*live, kW, 80, false).Part("content")->color, QColor(Qt::black));
}

// The partner's messages stand on the reading side, the owner's on the other: right to left the
// rows are mirrored (picture, bubble, tail and name line), as the messages view's bubbles are.
// Every text a row shows (a message, a system line, a location, a card's name, the sender's name
// and the time) of 1 MiB: each part of the row holds at most what widgets are given, the row is
// no taller than a list row can be, and it paints.
void WhatsAppChatViewTest::longTextsAreCutForTheRows() {
    Sample s;
    const std::string words = QByteArray("word ").repeated((1 << 20) / 5).toStdString();
    QImage canvas(int(kW), 400, QImage::Format_ARGB32);
    for (const int64_t type : {0, 6, 5, 4}) {
        auto m = s.Message(type, false, words);
        m->sLocation = m->sBCardNickname = m->sNickname = m->DateTime = words;
        const QByteArray what = QByteArray::number(qlonglong(type));
        const int height = Cell::RowHeight(*m);
        QVERIFY2(height < 32768, what + " " + QByteArray::number(height));
        const ChatCellScene scene = Cell::Scene(*m, kW, height, false);
        for (const ChatCellPart& part : scene.parts)
            // One shown value, with the short ones joined to it (a time, isolating marks).
            QVERIFY2(part.text.size() <= PlainText::kShownLength + 64, what + " " + part.role.toUtf8());
        QVERIFY2(scene.Part("content") || scene.Part("system"), what);
        QPainter p(&canvas);
        PaintScene(&p, QRectF(0, 0, kW, height), scene);
    }
}

void WhatsAppChatViewTest::rowsTakeTheReadingSides() {
    Sample s;
    for (const ReadingCase& c : kReadingCases) {
        NSLanguage::shareInstance().setLanguage(c.language);
        for (const bool fromMe : {false, true}) {
            auto m = s.Message(0, fromMe, "Hello there");
            const ChatCellScene scene = Cell::Scene(*m, kW, Cell::RowHeight(*m), false);
            VerifyRowSide(scene, kW, 10, 25, fromMe == c.rightToLeft, c.Name() + (fromMe ? " sent" : " received"));
            QCOMPARE(scene.Part("name")->direction, c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        }
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

// The texts of a row read at 4.5:1 on what they stand on, in the light and the dark appearance:
// the date line above a message and a system message's line on the message list; the sender's
// name on the list and the message's text on its bubble, a deleted message's in red; a contact
// card's label on its card.
void WhatsAppChatViewTest::rowTextsReadWhereTheyStand() {
    struct Case {
        const char* what;
        int64_t type;
        bool deleted;
        std::vector<const char*> roles;
    };
    const Case cases[] = {
        {"system message", WhatsAppMessageType::kSystem, false, {"time", "system"}},
        {"text", WhatsAppMessageType::kText, false, {"time", "name", "content"}},
        {"deleted text", WhatsAppMessageType::kText, true, {"name", "content"}},
        {"contact card", WhatsAppMessageType::kContactCard, false, {"card"}},
    };
    Sample s;
    InEachAppearance([&](const QString& appearance) {
        for (const Case& c : cases) {
            ShownView view;
            QListView& list = ShownMessageList(view);
            auto m = s.Message(c.type, false, "Anna joined", {}, c.deleted);
            view.AddRecoryFile(Accounts({{Group("Anna", {m})}}));
            view.Show(0);
            const ChatCellScene scene = Cell::Scene(*m, list.viewport()->width(), Cell::RowHeight(*m),
                                                    appearance == Appearance::kDarkAqua);
            VerifyRowTextsRead(list, scene, c.roles, c.deleted,
                               appearance + QStringLiteral(", ") + QLatin1String(c.what));
        }
    });
}

// A deleted conversation's name in the list beside the chat reads at 4.5:1 and in red, on the
// chosen row and on another, in the light and the dark appearance.
void WhatsAppChatViewTest::deletedConversationsReadInTheList() {
    Sample s;
    InEachAppearance([&](const QString& appearance) {
        ShownView view;
        ShownMessageList(view);
        view.AddRecoryFile(Accounts(
            {{Group("Anna Weber", {s.Message(WhatsAppMessageType::kText, false, "Hi", {}, true)}),
              Group("Bruno Keller", {s.Message(WhatsAppMessageType::kText, false, "Yo", {}, true)})}}));
        view.Show(0);
        VerifyDeletedNamesRead(view, {QStringLiteral("Anna Weber"), QStringLiteral("Bruno Keller")},
                               appearance);
    });
}

void WhatsAppChatViewTest::pictureSizes_data() {
    QTest::addColumn<QSize>("thumb");
    QTest::addColumn<float>("height");
    QTest::newRow("wide is scaled") << QSize(400, 300) << 75.f;
    QTest::newRow("200x50") << QSize(200, 50) << 25.f;
    QTest::newRow("narrow keeps") << QSize(80, 50) << 50.f;
}

void WhatsAppChatViewTest::pictureSizes() {
    QFETCH(QSize, thumb);
    QFETCH(float, height);
    Sample s;
    s.AddPicture("p.jpg", thumb);
    const int decodes = ChatImages::Decodes();
    QCOMPARE(WhatsAppChatImages::ShowCellHeight(*s.Message(1, false, "", "p.jpg")), height);
    QCOMPARE(ChatImages::Decodes(), decodes);  // a height decodes nothing
    // A missing thumbnail: the "Damage" picture stands in, and gives the height.
    const QSize damage = ChatImages::BundleImageSize("Damage");
    QVERIFY(damage.isValid());
    QCOMPARE(WhatsAppChatImages::ChatImageThumSize(*s.Message(1, false, "", "none.jpg")), damage);
    QCOMPARE(WhatsAppChatImages::ChatVideoThumSize(*s.Message(2, false, "", "")),
             ChatImages::BundleImageSize("DamageVideo"));
}

void WhatsAppChatViewTest::openAction_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("action");
    using A = Cell::OpenAction;
    QTest::newRow("no file") << "" << false << int(A::NotFound);
    QTest::newRow("no extension") << "Media/x" << true << int(A::NotFound);
    QTest::newRow("jpg") << "Media/p.jpg" << false << int(A::Picture);  // the window tells it is missing
    QTest::newRow("webp") << "Media/s.webp" << true << int(A::Picture);
    QTest::newRow("mp4 stored") << "Media/v.mp4" << true << int(A::Video);
    QTest::newRow("mp4 missing") << "Media/v.mp4" << false << int(A::NotFound);
    QTest::newRow("aud") << "Media/v.aud" << true << int(A::Audio);
    QTest::newRow("opus") << "Media/v.opus" << true << int(A::Audio);  // a voice note plays
    QTest::newRow("opus missing") << "Media/v.opus" << false << int(A::NotFound);
    QTest::newRow("pdf") << "Media/d.pdf" << true << int(A::Unsupported);
}

void WhatsAppChatViewTest::openAction() {
    QFETCH(QString, file);
    QFETCH(bool, stored);
    QFETCH(int, action);
    Sample s;
    if (stored) s.lookup->Add(kRoot + "Message/" + file.toStdString(), "x");
    QCOMPARE(int(Cell::Action(*s.Message(1, false, "", file.toStdString()))), action);
}

// A video that holds only sound plays in the audio preview, titled as a voice note is: the voice
// label and the message's time.
void WhatsAppChatViewTest::videoOfOnlySoundOpensTheTitledAudioPreview() {
    Sample s;
    const std::string movie = EncodeSoundMovie(MakeTune(8000, 1.0), 8000, "mp42");
    s.lookup->Add(kRoot + "Message/Media/v.mp4", QByteArray(movie.data(), qsizetype(movie.size())));
    const auto m = s.Message(WhatsAppMessageType::kVideo, false, "", "Media/v.mp4");
    QCOMPARE(Cell::Action(*m), Cell::OpenAction::Video);
    Cell::OpenBtEvent(*m, nullptr);
    QVERIFY(!VideoPreView::Current());
    QVERIFY(AudioPreView::HasShareInstance() && AudioPreView::shareInstance().window()->isVisible());
    QCOMPARE(AudioPreView::shareInstance().Title(),
             ChatPreviews::VoiceTitle(QString::fromStdString(m->DateTime)));
    AudioPreView::ResetShareInstance();
}

void WhatsAppChatViewTest::firstStoreCountAndSearches() {
    Sample s;
    ShownView view;
    RecordingUpdateDelegate delegate;
    view.setDelegate(&delegate);
    QAbstractItemModelTester tester(view.Conversations());
    QAbstractItemModelTester messagesTester(view.Messages());
    view.StartUpdateUI();
    view.AddRecoryFile(Accounts({}));
    QCOMPARE(delegate.counts.back(), std::make_pair(qint64(15), quint64(0)));
    auto anna = Group("Anna", {s.Message(0, false, "Hello Bob"), s.Message(0, true, "hello anna"),
                               s.Message(1, false, "", "p.jpg")});
    auto team = Group("Team, Berlin", {s.Message(0, false, "Meeting at ten")});
    view.AddRecoryFile(Accounts({{anna, team}, {Group("Other store", {s.Message(0, false, "x")})}}));
    QCOMPARE(delegate.counts.back(), std::make_pair(qint64(15), quint64(4)));  // messages of the first store
    QCOMPARE(view.Proxy()->rowCount(), 2);
    // A message search typed before a conversation is chosen filters the one chosen after.
    view.SearchKey("HELLO");
    view.Show(0);
    QCOMPARE(view.Messages()->rowCount(), 2);
    QCOMPARE(view.GetSearchKey(), QString("HELLO"));
    // The name search keeps the chosen conversation on show.
    view.SearchFriendsEvent("berlin");
    QCOMPARE(view.Proxy()->rowCount(), 1);
    QCOMPARE(view.Messages()->rowCount(), 2);
    view.SearchFriendsEvent("");
    QCOMPARE(view.Proxy()->rowCount(), 2);
    view.SearchKey("");
    QCOMPARE(view.Messages()->rowCount(), 3);
    // Leaving the page drops the data and both search keys.
    view.SearchKey("bob");
    view.SearchFriendsEvent("ann");
    view.ClearData();
    QCOMPARE(view.GetSearchKey(), QString());
    QVERIFY(view.Search()->text().isEmpty());
    QCOMPARE(view.Messages()->rowCount(), 0);
}

void WhatsAppChatViewTest::ticks() {
    Sample s;
    ShownView view;
    RecordingUpdateDelegate delegate;
    view.setDelegate(&delegate);
    view.StartUpdateUI();
    view.AddRecoryFile(Accounts({{Group("A", {s.Message(0, false, "a")}), Group("B", {s.Message(0, false, "b")})}}));
    QVERIFY(!view.isSelectData());
    view.TickRow(0, true);
    QCOMPARE(delegate.allSelect.back(), false);
    view.TickRow(1, true);
    QCOMPARE(delegate.allSelect.back(), true);
    view.ClearSelect();
    QVERIFY(!view.isSelectData());
    // Select-all after a name search also ticks what the search hides, and all of it is saved.
    view.SearchFriendsEvent("A");
    view.AllSelect();
    QCOMPARE(view.Model()->TickedCount(), 2);
    QTemporaryDir out;
    auto exported = view.SaveSnapshot();
    QVERIFY(exported);
    QCOMPARE(RunExport(*exported, out.path()), 0);
    QCOMPARE(FilesIn(out.filePath("WhatsApp")), QStringList({"A", "B"}));
}

void WhatsAppChatViewTest::exportReadBack() {
    Sample s;
    s.AddPicture("Media/p.jpg", {40, 30});
    s.lookup->Add(kRoot + "Message/Media/v.mp4", "video bytes");
    s.lookup->Add(kRoot + "Message/Media/f.pdf", "pdf bytes");
    s.lookup->Add(kRoot + "Message/Media/a.opus", "voice bytes");
    auto call = s.Message(10000, true, "");
    call->bIsVoice = true;
    auto card = s.Message(4, false, "");
    card->sBCardNickname = "Bob, Jr";
    auto spot = s.Message(5, false, "");
    spot->sLocation = "[1.000000,2.000000]";
    auto first = Group("Anna/Lee, Jr", {s.Message(0, false, "line one\nline, two", {}, true), s.Message(1, true, "", "Media/p.jpg"),
                                     s.Message(2, false, "", "Media/v.mp4"), s.Message(3, false, "", "Media/a.opus"),
                                     s.Message(8, false, "", "Media/f.pdf"), s.Message(15, false, "", "Media/p.jpg"),
                                     s.Message(1, false, "", "Media/gone.jpg"), card, spot, call,
                                     s.Message(6, false, "x"), s.Message(77, false, "odd")});
    first->ChatModelList[0]->sNickname = "Anna, A";
    auto twin = Group("Anna/Lee, Jr", {s.Message(0, false, "second")});
    WhatsAppChatExport exported({first, twin, Group("empty", {})});
    QTemporaryDir out;
    RecordingUpdateDelegate delegate;
    QCOMPARE(RunExport(exported, out.path(), &delegate), 0);  // a file the backup lacks reads "null"
    QCOMPARE(delegate.progress, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));
    const QString root = out.filePath("WhatsApp");
    // Same-named conversations get two folders; "/" stays out of the path.
    const QStringList folders = FilesIn(root);
    QCOMPARE(folders.size(), 2);
    const QString a = QDir(root).filePath(folders[0]);
    const QStringList files = FilesIn(a);
    QVERIFY2(files.size() == 5, qPrintable(files.join('|')));  // csv + 4 media folders
    QString csvName;
    for (const QString& f : files)
        if (f.endsWith(".csv")) csvName = f;
    const auto lines = ReadCsv(QDir(a).filePath(csvName));
    QCOMPARE(lines.size(), size_t(13));
    QCOMPARE(lines[0].join(','), Localized("昵称,时间,类型,内容类型,内容,是否删除"));
    const QString received = Localized("WXChatRecordReceiveState1"), sent = Localized("WXChatRecordReceiveState2");
    // Every field is cleaned, so a sender's "," shifts no column.
    QCOMPARE(lines[1], QStringList({"Anna， A", "2021-03-04 10:11:12", received, Localized("WXChatRecordText"),
                                    "line oneline， two", Localized("Delete")}));
    auto field = [&](int line, int f) { return lines[size_t(line)][f]; };
    const QString photo = Localized("WXChatRecordPhoto");
    QCOMPARE(field(2, 2), sent);
    QCOMPARE(field(2, 4), photo + "/p.jpg");
    QCOMPARE(field(3, 4), Localized("WXChatRecordVideo") + "/v.mp4");
    QCOMPARE(field(4, 4), Localized("WXChatRecordAudio") + "/a.opus");
    QCOMPARE(field(5, 4), Localized("其他") + "/f.pdf");
    QCOMPARE(field(6, 4), photo + "/p (2).jpg");  // a sticker of the same file name: a new name
    QCOMPARE(field(7, 4), QString("null"));       // missing in the backup
    QCOMPARE(field(8, 3), Localized("WXChatRecordMP"));
    QCOMPARE(field(8, 4), QString("Bob， Jr"));
    QCOMPARE(field(9, 4), QString("[1.000000，2.000000]"));
    QCOMPARE(field(10, 3), Localized("WXChatRecordYuYin"));
    QCOMPARE(field(10, 4), Localized("取消"));
    QCOMPARE(field(11, 4), Localized("系统消息"));
    QCOMPARE(field(12, 3), QString("null"));
    QCOMPARE(field(12, 4), QString("null"));
    // The copies are the backed-up bytes.
    QFile copy(QDir(a).filePath(Localized("WXChatRecordVideo") + "/v.mp4"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("video bytes"));
    // A second save into the same folder writes new files beside the first ones.
    QCOMPARE(RunExport(exported, out.path()), 0);
    QCOMPARE(FilesIn(out.path()), QStringList({"WhatsApp", "WhatsApp (2)"}));
    QCOMPARE(FilesIn(out.filePath("WhatsApp (2)")).size(), 2);
}

// A stop asked while the second conversation is written ends it after the files written so far;
// the third is not begun.
void WhatsAppChatViewTest::exportStops() {
    Sample s;
    WhatsAppChatExport exported({Group("A", {s.Message(0, false, "a1"), s.Message(0, false, "a2")}),
                                 Group("B", {s.Message(0, false, "b1")}), Group("C", {s.Message(0, false, "c1")})});
    QTemporaryDir out;
    RecordingUpdateDelegate delegate;
    delegate.stopAfter = 2;
    RunExport(exported, out.path(), &delegate);
    QCOMPARE(FilesIn(out.filePath("WhatsApp")), QStringList({"A", "B"}));
    QCOMPARE(ReadCsv(out.filePath("WhatsApp/A/A.csv")).size(), size_t(3));
    QCOMPARE(ReadCsv(out.filePath("WhatsApp/B/B.csv")).size(), size_t(1));  // the header only
}

RECORY_QTEST_MAIN(WhatsAppChatViewTest)
#include "WhatsAppChatView_test.moc"
