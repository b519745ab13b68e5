// The messages view: row heights and bubble widths, the message count, the show-deleted filter
// per conversation, search by address, name and text (with the message pane showing all or
// only the matching messages), ticks and the header box, the container's select-all, and the
// export (one CSV per conversation, whole conversations, notes left out) read back field by
// field; the bubble side of received and sent messages in both writing directions. A message of
// 8 MiB reaches the pane only as far as widgets show it and paints as a bubble with its text,
// while the search and the export read it whole.
#include <QAbstractItemModelTester>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "CsvFile.h"
#include "NSLanguage.h"
#include "NSRecorySMSView.h"
#include "NSSMSListCell.h"
#include "NSUserDefaults.h"
#include "PlainText.h"
#include "QtTestMain.h"
#include "ViewTestSupport.h"

namespace {

std::shared_ptr<NSSMSData> Message(bool deleted, int64_t alignment, const std::string& time, const std::string& text) {
    auto m = std::make_shared<NSSMSData>();
    m->bDelete = deleted;
    m->nType = alignment == 1 ? 1 : 0;
    m->Alignment = alignment;
    m->Time = time;
    m->Content = text;
    return m;
}

std::shared_ptr<NSSMSHeadData> Conversation(const std::string& key, const std::string& name, bool deleted,
                                            std::vector<std::shared_ptr<NSSMSData>> messages) {
    auto c = std::make_shared<NSSMSHeadData>();
    c->Phone = key;
    c->Name = name;
    c->bDelete = deleted;
    c->SMSDataList = std::move(messages);
    return c;
}

// Three conversations in key order: a deleted one with a name holding "," and a line break,
// Anna's, and one without a name whose messages mention "invoice" (one of them a note).
DeliveredSms Conversations() {
    auto map = std::make_shared<SmsDictionary>();
    for (auto c : {Conversation("+14155550100", "Stone, Bob\nJr", true,
                                {Message(true, 1, "2020/01/05 10:00:20", "Gone, but\nkept"),
                                 Message(false, 0, "2020/01/05 10:00:30", "Later")}),
                   Conversation("+8613812345678", "Anna Lee", false,
                                {Message(false, 0, "2020/01/05 10:00:10", "Hello")}),
                   Conversation("Unknown_1", "", false,
                                {Message(false, 0, "2020/01/06 08:00:00", "Your invoice is ready"),
                                 Message(false, 1, "2020/01/06 08:01:00", "Thanks"),
                                 Message(false, 2, "2020/01/06 08:02:00", "invoice note"),
                                 Message(false, 1, "2020/01/06 08:03:00", "Invoice paid")})})
        (*map)[c->Phone] = c;
    return map;
}

QStringList ShownKeys(NSRecorySMSView& view) {
    QStringList keys;
    for (int r = 0; r < view.Proxy()->rowCount(); ++r)
        keys << view.Proxy()->index(r, SmsConversationColumns::Phone).data().toString();
    return keys;
}

QStringList PaneTexts(NSRecorySMSView& view) {
    QStringList texts;
    for (int r = 0; r < view.ShownMessages()->rowCount(); ++r)
        texts << view.ShownMessages()->index(r, SmsMessageColumns::Content).data().toString();
    return texts;
}

}  // namespace

class SmsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowHeight_data();
    void rowHeight();
    void bubbleSide_data();
    void bubbleSide();
    void countsFilterAndModels();
    void search_data();
    void search();
    void ticksAndSelectAll();
    void exportsConversations();
    void longMessageIsCutForThePaneNotForTheExport();

private:
    QTemporaryDir m_defaults;
};

void SmsViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void SmsViewTest::rowHeight_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    const QString cjk(19, QChar(0x4E2D));
    QTest::newRow("empty") << QString() << 0.f << 40.f;
    QTest::newRow("33 letters") << QString(33, u'a') << 363.f << 40.f;
    QTest::newRow("34 letters") << QString(34, u'a') << 370.f << 58.f;
    QTest::newRow("18 CJK") << cjk.left(18) << 360.f << 40.f;
    QTest::newRow("19 CJK") << cjk << 370.f << 58.f;
    QTest::newRow("two line feeds") << QString("\n\n") << 22.f << 76.f;
    QTest::newRow("101 letters: three more lines") << QString(101, u'a') << 370.f << 94.f;
}

void SmsViewTest::rowHeight() {
    QFETCH(QString, text);
    QFETCH(float, width);
    QFETCH(float, height);
    QCOMPARE(NSSMSListCell::getFontPixelWidth(text), width);
    QCOMPARE(NSSMSListCell::RowHeight(text), height);
}

void SmsViewTest::bubbleSide_data() {
    QTest::addColumn<qint64>("alignment");
    QTest::addColumn<qint64>("language");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("received, left to right") << qint64(0) << NSLanguage::kEnglish << true << NSSMSListCell::kReceivedColor;
    QTest::newRow("sent, left to right") << qint64(1) << NSLanguage::kEnglish << false << NSSMSListCell::kSentColor;
    QTest::newRow("received, Arabic") << qint64(0) << qint64(7) << false << NSSMSListCell::kReceivedColor;
    QTest::newRow("sent, Hebrew") << qint64(1) << qint64(17) << true << NSSMSListCell::kSentColor;
}

// The delegate paints the bubble with its tail 10 points outside the bubble: on a 40-point row
// both tails are centred on their 30-point bubbles: tips at (0, 20) and (W, 20) top-down.
void SmsViewTest::bubbleSide() {
    QFETCH(qint64, alignment);
    QFETCH(qint64, language);
    QFETCH(bool, left);
    QFETCH(QColor, fill);
    NSLanguage::shareInstance().setLanguage(language);
    QCOMPARE(NSSMSListCell::BubbleOnLeft(alignment, NSLanguage::shareInstance().Direction() == 1), left);

    NSRecorySMSView::MessageModel model;
    model.SetRecords({Message(false, alignment, "t", "Hi")});
    NSSMSListCell cell;
    QImage image(300, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        cell.paint(&p, option, model.index(0, SmsMessageColumns::Content));
    }
    const QColor leftTail = image.pixelColor(3, 20), rightTail = image.pixelColor(296, 20);
    QCOMPARE(leftTail == fill, left);
    QCOMPARE(rightTail == fill, !left);
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void SmsViewTest::countsFilterAndModels() {
    NSRecorySMSView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    QAbstractItemModelTester t1(view.Conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(view.Proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t3(view.ShownMessages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.StartUpdateUI();
    view.AddRecoryFile(Conversations());
    view.RefreshNow();
    // The count is messages; the unit of ticking is the conversation.
    QCOMPARE(d.counts, (std::vector<std::pair<qint64, quint64>>{{5, 7}}));
    QCOMPARE(view.AllSelectNum(), quint64(3));
    QCOMPARE(view.Proxy()->index(2, SmsConversationColumns::Name).data().toString(), Localized("Unknown"));

    // The deleted filter works per conversation and shows it with all its messages.
    view.SetShowDeleteFile(true);
    QCOMPARE(ShownKeys(view), QStringList{"+14155550100"});
    view.SelectClickEvent(0);
    QCOMPARE(PaneTexts(view), (QStringList{"Gone, but\nkept", "Later"}));
    // Filtering empties the pane.
    view.SetShowDeleteFile(false);
    QCOMPARE(view.ShownMessages()->rowCount(), 0);
    // Arrow keys show a conversation; a click beside the rows empties the pane.
    view.SelectRowEvent(2);
    QCOMPARE(view.ShownMessages()->rowCount(), 4);  // the note row is shown too
    view.SelectClickEvent(-1);
    QCOMPARE(view.ShownMessages()->rowCount(), 0);
}

void SmsViewTest::search_data() {
    QTest::addColumn<bool>("deletedOnly");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("firstPane");
    QTest::newRow("address") << false << "1381" << QStringList{"+8613812345678"} << QStringList{"Hello"};
    QTest::newRow("name, any case") << false << "STONE" << QStringList{"+14155550100"}
                                    << QStringList{"Gone, but\nkept", "Later"};
    QTest::newRow("text only: the matching messages") << false << "INVOICE" << QStringList{"Unknown_1"}
                                                      << QStringList{"Your invoice is ready", "invoice note", "Invoice paid"};
    QTest::newRow("key of a placeholder conversation") << false << "unknown_" << QStringList{"Unknown_1"}
                                                       << QStringList{"Your invoice is ready", "Thanks", "invoice note",
                                                                      "Invoice paid"};
    QTest::newRow("deleted only hides live heads") << true << "hello" << QStringList{} << QStringList{};
    QTest::newRow("deleted only, text") << true << "later" << QStringList{"+14155550100"} << QStringList{"Later"};
}

void SmsViewTest::search() {
    QFETCH(bool, deletedOnly);
    QFETCH(QString, key);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, firstPane);
    NSRecorySMSView view;
    view.StartUpdateUI();
    view.AddRecoryFile(Conversations());
    view.RefreshNow();
    view.SetShowDeleteFile(deletedOnly);
    view.SearchKey(key);
    QCOMPARE(ShownKeys(view), shown);
    view.SelectClickEvent(0);
    QCOMPARE(PaneTexts(view), firstPane);
    // The header box of an empty shown list is on even with nothing ticked.
    QCOMPARE(view.TableHeadr()->isSelect(), shown.isEmpty());
}

void SmsViewTest::ticksAndSelectAll() {
    NSRecorySMSView view;
    RecordingUpdateDelegate d;
    view.setDelegate(&d);
    view.StartUpdateUI();
    view.AddRecoryFile(Conversations());
    view.RefreshNow();
    view.SearchKey("invoice");
    view.HeaderClicked(SmsConversationColumns::SelectCell);
    QCOMPARE(view.Model()->TickedRows(), std::vector<int>{2});
    QVERIFY(view.TableHeadr()->isSelect());
    QCOMPARE(d.allSelect, std::vector<bool>{false});
    // The container's select-all ticks every conversation, whatever is shown.
    view.SetShowDeleteFile(true);
    view.AllSelect();
    QCOMPARE(view.Model()->TickedCount(), 3);
    view.ClearSelect();
    QVERIFY(!view.isSelectData());
}

void SmsViewTest::exportsConversations() {
    NSRecorySMSView view;
    view.StartUpdateUI();
    view.AddRecoryFile(Conversations());
    view.RefreshNow();
    const QStringList header = Localized("SMSDataStruct").split(',');
    const QString received = Localized("SMSState1"), sent = Localized("SMSState2");
    const QString del = Localized("Delete"), live = Localized("NotDelete");

    // A conversation ticked during a search (found through two messages) is saved whole.
    view.SearchKey("invoice");
    view.TickRow(0, true);
    QTemporaryDir out;
    RecordingUpdateDelegate progress;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path(), &progress), 0);
    const QString folder = out.filePath(Localized("SMS"));
    QCOMPARE(FilesIn(folder), QStringList{"Unknown_1.csv"});
    QCOMPARE(ReadCsv(folder + "/Unknown_1.csv"),
             (std::vector<QStringList>{header,
                                       {"Unknown_1", "", "2020/01/06 08:00:00", received, live, "Your invoice is ready"},
                                       {"Unknown_1", "", "2020/01/06 08:01:00", sent, live, "Thanks"},
                                       {"Unknown_1", "", "2020/01/06 08:03:00", sent, live, "Invoice paid"}}));
    QCOMPARE(progress.progress, (std::vector<std::pair<int, int>>{{1, 1}}));

    // Everything: one file per conversation in a new folder; a name with "," and a line break
    // and a content with both are cleaned, so every line has the header's six fields.
    view.AllSelect();
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    const QString second = out.filePath(Localized("SMS") + " (2)");
    QCOMPARE(FilesIn(second), (QStringList{"+14155550100.csv", "+8613812345678.csv", "Unknown_1.csv"}));
    QCOMPARE(ReadCsv(second + "/+14155550100.csv"),
             (std::vector<QStringList>{header,
                                       {"+14155550100", "Stone， BobJr", "2020/01/05 10:00:20", sent, del, "Gone， butkept"},
                                       {"+14155550100", "Stone， BobJr", "2020/01/05 10:00:30", received, live, "Later"}}));
    QCOMPARE(ReadCsv(second + "/+8613812345678.csv").size(), size_t(2));
    QCOMPARE(FilesIn(folder), QStringList{"Unknown_1.csv"});  // the first save is left as it was
}

// A received message of 8 MiB of words: the pane's row holds the message's beginning and the mark
// that it goes on, and its bubble paints with the text in it (a row of the whole message is too
// tall to paint: the pane stayed blank); a search finds the word at its end, and the export writes
// it whole.
void SmsViewTest::longMessageIsCutForThePaneNotForTheExport() {
    const std::string text = QByteArray("word ").repeated((8 << 20) / 5).toStdString() + "needle";
    auto map = std::make_shared<SmsDictionary>();
    (*map)["+8613812345678"] = Conversation("+8613812345678", "Anna Lee", false,
                                            {Message(false, 0, "2020/01/05 10:00:10", text)});
    NSRecorySMSView view;
    view.view()->resize(800, 500);
    view.view()->show();
    view.StartUpdateUI();
    view.AddRecoryFile(DeliveredSms(map));
    view.RefreshNow();
    view.SelectClickEvent(0);
    const QString shown = PlainText::ShownUtf8(text);
    QCOMPARE(shown.size(), PlainText::kShownLength);
    QCOMPARE(PaneTexts(view), QStringList{shown});

    // The top of the row: the bubble's grey and the text's black, beside the list's background.
    QListView* pane = view.SMSContentList();
    QVERIFY(QTest::qWaitForWindowExposed(view.view()));
    QCoreApplication::processEvents();
    const QImage painted = pane->viewport()->grab().toImage();
    int bubble = 0, ink = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const QColor c = painted.pixelColor(x, y);
            bubble += c == NSSMSListCell::kReceivedColor;
            ink += c.lightness() < 80;
        }
    QVERIFY2(bubble > 1000 && ink > 100, qPrintable(QStringLiteral("bubble %1, ink %2").arg(bubble).arg(ink)));

    view.SearchKey("NEEDLE");
    QCOMPARE(ShownKeys(view), QStringList{"+8613812345678"});

    view.AllSelect();
    QTemporaryDir out;
    QCOMPARE(RunExport(*view.SaveSnapshot(), out.path()), 0);
    const std::vector<QStringList> rows = ReadCsv(out.filePath(Localized("SMS") + "/+8613812345678.csv"));
    QCOMPARE(rows.size(), size_t(2));
    QVERIFY(rows[1].back() == QString::fromStdString(text));
}

RECORY_QTEST_MAIN(SmsViewTest)
#include "SmsView_test.moc"
