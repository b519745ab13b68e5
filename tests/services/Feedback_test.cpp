// Both feedback windows against a local server. International: an empty message is refused
// without a request, blanks count as a message, a delivered report closes the window before the
// thanks, a refused one keeps window and texts; right to left mirrors labels and buttons.
// Chinese: the form goes byte for byte as the service reads it, after the server time, to the same
// random path number, with the token over the fields, the time and the key; a failed time request
// or upload says that the network failed; a refusal shows the service's message; at most five
// pictures, in slot order, longer side at most 1080.
#include <QtTest>

#include <QBuffer>
#include <QImageReader>

#include "LocalHttpServer.h"
#include "MyExtensions.h"
#include "NSWindowControllerFeedback.h"
#include "NSWindowControllerNewFeedback.h"
#include "QtTestMain.h"
#include "ServiceJson.h"
#include "ServiceTestSupport.h"
#include "UnflippedFrame.h"
#include "UserActionAnalysis.h"

namespace {

// A single flat colour lets a test tell pictures apart by one pixel, and lets it build the same
// picture again to work out the expected upload.
QImage Picture(int w, int h, QColor colour = Qt::blue) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Writes a 40x30 PNG into the given directory and returns its path for the open panel to hand out.
// PNG is lossless, so the colour read back from the loaded picture is exact.
QString SavePicture(const QTemporaryDir& dir, const QString& name, QColor colour) {
    const QString path = dir.filePath(name);
    Picture(40, 30, colour).save(path, "PNG");
    return path;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The class is declared in a .cpp, so the moc output has to be included at
// the end.
class FeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        UseScratchServices(m_scratch);
    }
    // Runs before every data row, not just every test function, so each row gets its own server
    // and can count requests from zero.
    void init() {
        m_server = StartServicesServer();
    }
    // Runs after a failed row too. Leftover alerts are rejected so that the next row cannot take
    // one for its own, and English is restored because the right-to-left test changes the language
    // while other tests compare English texts.
    void cleanup() {
        for (QMessageBox* box : ShownAlerts()) box->reject();
        NSWindowControllerFeedback::ResetShareInstance();
        NSWindowControllerNewFeedback::ResetShareInstance();
        NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    }

    void internationalSend_data();
    void internationalSend();
    void internationalRightToLeft();
    void chineseFormIsByteExact();
    void chineseSend_data();
    void chineseSend();
    void chineseSendsWhatWasSubmitted_data();
    void chineseSendsWhatWasSubmitted();
    void chinesePictureSlots();
    void picturesAreScaledTo1080_data();
    void picturesAreScaledTo1080();

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<LocalHttpServer> m_server;
};

// The sent column also gives the expected number of requests, 0 or 1. It is separate from closed
// because a refused report is sent and yet leaves the window open.
void FeedbackTest::internationalSend_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("alert");
    // The server would accept this report, so the missing request can only come from the check in
    // the window.
    QTest::newRow("empty message") << "" << "me@x.org" << QByteArray("1") << false << false << "Please enter your feedback.";
    QTest::newRow("delivered") << "Scan stops" << "me@x.org" << QByteArray("1") << true << true
                               << "Thank you! Your feedback has been sent.";
    QTest::newRow("blanks are a message, empty contact") << "   " << "" << QByteArray("1") << true << true
                                                         << "Thank you! Your feedback has been sent.";
    QTest::newRow("refused") << "Scan stops" << "me@x.org" << QByteArray("0") << true << false
                             << "Your feedback could not be sent. Please try again later.";
}

void FeedbackTest::internationalSend() {
    QFETCH(QString, message);
    QFETCH(QString, contact);
    QFETCH(QByteArray, reply);
    QFETCH(bool, sent);
    QFETCH(bool, closed);
    QFETCH(QString, alert);
    m_server->SetFallback(LocalHttpServer::Body(reply));
    NSWindowControllerFeedback& feedback = NSWindowControllerFeedback::shareInstance();
    feedback.Show();
    feedback.Content()->setPlainText(message);
    feedback.Contact()->setText(contact);
    QString seen;
    // Has to be set up before the click, since a modal alert can hold up the click until it is
    // answered. The text arrives in seen, which therefore must outlive the alert.
    AnswerNextModal(&seen);
    feedback.SubmitButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(seen, alert, kReplyWait);
    QCOMPARE(m_server->Requests().size(), size_t(sent));
    QCOMPARE(feedback.Window()->isVisible(), !closed);
    QVERIFY(feedback.SubmitButton()->isEnabled());
    // Without a request there is no body to read, so the empty message row ends here.
    if (!sent) return;
    const auto json = ReportJson(m_server->Requests().at(0).body);
    QVERIFY(json);
    QCOMPARE(QString::fromStdString((*json)["Content"].asString()), message);
    // An empty contact must still be present as a member. Reading an absent member would also give
    // an empty string, so the comparison below could not tell the two apart.
    QVERIFY(json->isMember("Contact"));
    QCOMPARE(QString::fromStdString((*json)["Contact"].asString()), contact);
    // The texts stay for another try or the next opening.
    feedback.Show();
    QCOMPARE(feedback.Content()->toPlainText(), message);
}

void FeedbackTest::internationalRightToLeft() {
    NSLanguage::shareInstance().setLanguage(17);
    NSWindowControllerFeedback& feedback = NSWindowControllerFeedback::shareInstance();
    feedback.Show();
    const NSRect label = UnflippedFrame::Frame(feedback.ContentTitleText());
    const NSRect box = UnflippedFrame::Frame(feedback.ContentTitleTextView());
    // The label stands to the right of its box with a gap of 5: a box at x 20 with width 300 would
    // put the label at 325.
    QCOMPARE(label.x, box.x + box.width + 5);
    QCOMPARE(UnflippedFrame::Frame(feedback.CloesButton()).x, 10.0);
    const NSRect close = UnflippedFrame::Frame(feedback.CloesButton());
    // Submit follows Close to the right with a gap of 10: a Close button 80 wide would put Submit
    // at 10 + 80 + 10 = 100.
    QCOMPARE(UnflippedFrame::Frame(feedback.SubmitButton()).x, close.x + close.width + 10);
    // The alignment is a set of flags that may also hold a vertical part, so only the right bit is
    // tested.
    QVERIFY(feedback.TitleText()->alignment() & Qt::AlignRight);
}

void FeedbackTest::chineseFormIsByteExact() {
    const QString token = NSWindowControllerNewFeedback::Token(3, QStringLiteral("1700000000"), QString::fromLatin1(kTestFeedbackKey));
    // The hashed text is the values of appid 22, typeid 3, m 0 and ts 1700000000 joined without
    // separators, then the key. The message and pictures are not part of it.
    QCOMPARE(token, MyExtensions::md5(QStringLiteral("22301700000000") + QString::fromLatin1(kTestFeedbackKey)));
    // A plain token and short texts in place of JPEG data keep this check to the layout alone. The
    // blank at the end of the message must survive untrimmed.
    const QByteArray body = NSWindowControllerNewFeedback::FormBody(3, QStringLiteral("卡住了 "), QStringLiteral("1700000000"),
                                                                   QStringLiteral("tok"), {"JPEG1", "JPEG2"});
    // The empty mobile and code fields are still sent, and the order of the parts is fixed.
    // Pictures share the field name image; their file names are the server time followed by the
    // position from 1, so the second is 1700000000 and 2.
    QCOMPARE(body, QByteArray("--BOUNDARY\r\nContent-Disposition: form-data; name=\"appid\"\r\n\r\n22\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"typeid\"\r\n\r\n3\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"mobile\"\r\n\r\n\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"content\"\r\n\r\n卡住了 \r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"code\"\r\n\r\n\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\n0\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"ts\"\r\n\r\n1700000000\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\ntok\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"image\"; filename=\"17000000001.jpg\"\r\n\r\nJPEG1\r\n"
                              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"image\"; filename=\"17000000002.jpg\"\r\n\r\nJPEG2\r\n"
                              "--BOUNDARY--\r\n"));
}

// The answer kinds travel as int, a type the test data table already knows, and are cast back in
// the test.
void FeedbackTest::chineseSend_data() {
    using K = ScriptedAnswer::Kind;
    QTest::addColumn<int>("timeKind");
    QTest::addColumn<int>("orderKind");
    QTest::addColumn<QByteArray>("orderReply");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<bool>("closed");
    QTest::newRow("accepted") << int(K::Reply) << int(K::Reply) << QByteArray(R"({"result":1,"msg":"ok"})")
                              << "Thank you! Your feedback has been sent." << true;
    QTest::newRow("refused: the service's message") << int(K::Reply) << int(K::Reply)
                                                    << QByteArray(R"({"result":0,"msg":"请勿重复提交"})") << "请勿重复提交" << false;
    QTest::newRow("no server time") << int(K::Silence) << int(K::Reply) << QByteArray()
                                    << "The network connection failed. Please try again later." << false;
    QTest::newRow("upload without reply") << int(K::Reply) << int(K::Close) << QByteArray()
                                          << "The network connection failed. Please try again later." << false;
}

void FeedbackTest::chineseSend() {
    QFETCH(int, timeKind);
    QFETCH(int, orderKind);
    QFETCH(QByteArray, orderReply);
    QFETCH(QString, alert);
    QFETCH(bool, closed);
    // The answers are used in order of arrival: the first goes to the time request, and its body
    // becomes the ts of the form; the second goes to the upload.
    m_server->Script({{ScriptedAnswer::Kind(timeKind), "1700000000"}, {ScriptedAnswer::Kind(orderKind), orderReply}});
    m_server->SetFallback({ScriptedAnswer::Kind::Close});
    NSWindowControllerNewFeedback& feedback = NSWindowControllerNewFeedback::shareInstance();
    feedback.Show();
    feedback.SelectTypeBt(2)->click();
    // The type number is not the button index: button 2 gives type 4, and button 1 gives type 3 in
    // the test below.
    QCOMPARE(feedback.nSelectType(), 4);
    feedback.ContentTextField()->setPlainText(QStringLiteral("没有反应"));
    feedback.setSelectImageArr({Picture(20, 10, Qt::red)});
    feedback.SubmitBt()->click();
    // The button is already disabled when the click returns, before any reply, so a second click
    // cannot send the report twice.
    QVERIFY(!feedback.SubmitBt()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!ShownAlerts().empty(), kReplyWait);
    // Checked while the alert is still open: the button must be usable again after failures as
    // well as after success.
    QVERIFY(feedback.SubmitBt()->isEnabled());
    QCOMPARE(TakeShownAlert(), alert);
    QTRY_COMPARE_WITH_TIMEOUT(feedback.Window()->isVisible(), !closed, kReplyWait);
    const RecordedRequest& time = m_server->Requests().at(0);
    QCOMPARE(time.Path(), QByteArray("/time"));
    // The query is the bare number. Text that is not a number would turn into 0 and fail the range
    // check.
    const int r = time.Query().toInt();
    QVERIFY(r >= 1000 && r <= 9999);
    if (ScriptedAnswer::Kind(timeKind) == ScriptedAnswer::Kind::Silence) {
        QCOMPARE(m_server->Requests().size(), size_t(1));
        return;
    }
    // Also reached in the row whose upload gets no reply: the server has recorded the request
    // before closing the connection, so the form is checked there too.
    const RecordedRequest& order = m_server->Requests().at(1);
    QCOMPARE(order.method, QByteArray("POST"));
    QCOMPARE(order.target, "/order?" + QByteArray::number(r));
    QCOMPARE(order.headers.value("content-type"), QByteArray("multipart/form-data; boundary=BOUNDARY"));
    QCOMPARE(order.headers.value("content-length"), QByteArray::number(order.body.size()));
    const QString ts = QStringLiteral("1700000000");
    // The expected form is built with the window's own functions, whose layout and token are
    // pinned separately in chineseFormIsByteExact. This relies on the same picture giving the same
    // JPEG bytes each time.
    const QByteArray expected = NSWindowControllerNewFeedback::FormBody(
        4, QStringLiteral("没有反应"), ts, NSWindowControllerNewFeedback::Token(4, ts, QString::fromLatin1(kTestFeedbackKey)),
        {NSWindowControllerNewFeedback::imageTo1080(Picture(20, 10, Qt::red))});
    QCOMPARE(order.body, expected);
}

void FeedbackTest::chineseSendsWhatWasSubmitted_data() {
    // What happens to the form between the click and the server time's reply.
    QTest::addColumn<QString>("change");
    QTest::newRow("edited") << "edited";
    QTest::newRow("cleared") << "cleared";
    QTest::newRow("closed and reopened") << "reopened";
}

void FeedbackTest::chineseSendsWhatWasSubmitted() {
    QFETCH(QString, change);
    m_server->Script({{ScriptedAnswer::Kind::Reply, "1700000000"}, {ScriptedAnswer::Kind::Reply, R"({"result":1,"msg":"ok"})"}});
    NSWindowControllerNewFeedback& feedback = NSWindowControllerNewFeedback::shareInstance();
    feedback.Show();
    feedback.SelectTypeBt(1)->click();
    feedback.ContentTextField()->setPlainText(QStringLiteral("导出失败"));
    feedback.setSelectImageArr({Picture(30, 20, Qt::blue)});
    feedback.SubmitBt()->click();
    // The time request is not answered before the event loop runs again.
    if (change == QLatin1String("edited")) {
        // Type 4 would alter both the typeid field and the token, so a form read too late shows up
        // in the comparison.
        feedback.SelectTypeBt(2)->click();
        feedback.ContentTextField()->setPlainText(QStringLiteral("别的内容"));
        feedback.setSelectImageArr({});
    } else if (change == QLatin1String("cleared")) {
        feedback.ContentTextField()->clear();
        feedback.setSelectImageArr({});
    } else {
        // Show empties the form, as chinesePictureSlots checks, so after reopening the expected
        // body can no longer come from the window's fields.
        feedback.close();
        feedback.Show();
    }
    // The upload starts only after the time reply, so waiting for two requests makes reading the
    // second one below valid.
    QVERIFY(m_server->WaitForRequests(2));
    const QString ts = QStringLiteral("1700000000");
    const QByteArray expected = NSWindowControllerNewFeedback::FormBody(
        3, QStringLiteral("导出失败"), ts, NSWindowControllerNewFeedback::Token(3, ts, QString::fromLatin1(kTestFeedbackKey)),
        {NSWindowControllerNewFeedback::imageTo1080(Picture(30, 20, Qt::blue))});
    QCOMPARE(m_server->Requests().at(1).body, expected);
    QTRY_VERIFY_WITH_TIMEOUT(!ShownAlerts().empty(), kReplyWait);
    QCOMPARE(TakeShownAlert(), QStringLiteral("Thank you! Your feedback has been sent."));
}

void FeedbackTest::chinesePictureSlots() {
    NSWindowControllerNewFeedback& feedback = NSWindowControllerNewFeedback::shareInstance();
    feedback.Show();
    QStringList next;
    // The panel reads next by reference, so changing the list later changes what the following
    // click selects.
    NSWindowControllerNewFeedback::SetOpenPanel([&next](QWidget*) { return next; });
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) next << SavePicture(m_scratch, QStringLiteral("p%1.png").arg(i), colours[i]);
    next << m_scratch.filePath(QStringLiteral("settings.ini"));  // not a picture: left out
    feedback.SelectPhotoBt(0)->click();
    QCOMPARE(feedback.SelectImageArr().size(), 4);
    // Slots 1-4 show pictures with their remove buttons, slot 5 the plus sign.
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(feedback.SelectPhotoBt(k)->isVisible(), true);
        QCOMPARE(feedback.DeletePhotoBt(k)->isVisible(), k < 4);
    }
    // Removing picture 2 moves 3 and 4 up; slot 4 gets the plus sign and slot 5 goes.
    feedback.DeletePhotoBt(1)->click();
    QCOMPARE(feedback.SelectImageArr().size(), 3);
    // Red, green, blue, yellow without green leaves blue at index 1.
    QCOMPARE(feedback.SelectImageArr().at(1).pixelColor(0, 0), QColor(Qt::blue));
    QVERIFY(!feedback.DeletePhotoBt(3)->isVisible());
    QVERIFY(feedback.SelectPhotoBt(3)->isVisible());
    QVERIFY(!feedback.SelectPhotoBt(4)->isVisible());
    // Three more would pass five: refused whole, with the free slots named.
    next = {SavePicture(m_scratch, QStringLiteral("a.png"), Qt::black), SavePicture(m_scratch, QStringLiteral("b.png"), Qt::black),
            SavePicture(m_scratch, QStringLiteral("c.png"), Qt::black)};
    feedback.SelectPhotoBt(3)->click();
    // Three pictures are held, so 5 - 3 = 2 slots are free and none of the three new files is
    // taken.
    QCOMPARE(TakeShownAlert(), QStringLiteral("You can add 2 more picture(s)."));
    QCOMPARE(feedback.SelectImageArr().size(), 3);
    // Two fill the slots exactly; clicking a slot with a picture removes that picture.
    next.removeLast();
    feedback.SelectPhotoBt(3)->click();
    QCOMPARE(feedback.SelectImageArr().size(), 5);
    // The same button opened the panel while its slot was empty. Now it removes the red picture,
    // and blue moves to the front.
    feedback.SelectPhotoBt(0)->click();
    QCOMPARE(feedback.SelectImageArr().size(), 4);
    QCOMPARE(feedback.SelectImageArr().at(0).pixelColor(0, 0), QColor(Qt::blue));
    // Every opening starts empty.
    feedback.Show();
    QVERIFY(feedback.SelectImageArr().isEmpty());
    QCOMPARE(feedback.nSelectType(), 1);
    // Takes out the panel that refers to the local list, which ends with this function.
    NSWindowControllerNewFeedback::SetOpenPanel({});
}

void FeedbackTest::picturesAreScaledTo1080_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("sent");
    // The longer side sets the factor for both: 1080 / 4000 = 0.27, and 3000 x 0.27 = 810. In the
    // next row the height is longer, so the factor is 1080 / 1200 = 0.9. Smaller pictures are not
    // enlarged.
    QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(1080, 810);
    QTest::newRow("1000x1200") << QSize(1000, 1200) << QSize(900, 1080);
    QTest::newRow("800x600 kept") << QSize(800, 600) << QSize(800, 600);
}

void FeedbackTest::picturesAreScaledTo1080() {
    QFETCH(QSize, source);
    QFETCH(QSize, sent);
    QByteArray jpeg = NSWindowControllerNewFeedback::imageTo1080(Picture(source.width(), source.height()));
    // These two bytes open every JPEG stream.
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QBuffer buffer(&jpeg);
    QImageReader reader(&buffer, "jpeg");
    // The size comes from the encoded data itself, so it is what the service would receive.
    QCOMPARE(reader.size(), sent);
}

RECORY_QTEST_MAIN(FeedbackTest)
#include "Feedback_test.moc"
