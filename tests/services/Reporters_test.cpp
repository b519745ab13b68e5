// The two reporters against a local server: the user-action reports travel as Base64 of the
// AES-encrypted styled JSON (decrypted here with the report key) and count as delivered only for a
// reply whose leading number is above 0; held event records go whatever the outcome; the
// statistics reports carry their query in order, percent-encoded and signed for the edition, and
// follow their reply rules; the dump and crash uploads are byte-exact multipart forms; silence and
// a dropped connection end as "not delivered"; a plain-http address of another host and an empty
// address reach nothing; the offline switch keeps the bundle's addresses unused.
#include <QtTest>

#include <json/json.h>

#include "Configuration.h"
#include "EngineLog.h"
#include "LocalHttpServer.h"
#include "MyExtensions.h"
#include "NSUserAnalysis.h"
#include "QtTestMain.h"
#include "ServiceJson.h"
#include "ServiceTestSupport.h"
#include "UserActionAnalysis.h"

namespace {

// Sends real reports through the two shared reporter instances and checks both ends: what
// LocalHttpServer recorded, and what the completion handler was told. Each test builds an Outcome,
// passes its handler to a reporter, runs the event loop in Wait until the reply has been judged,
// and then reads the recorded request. The reporters outlive the single tests, so init supplies a
// new server and empties the held events before each one. The server's fallback answer counts as
// success for the user-action reports, and tests replace it where they need another reply.
struct Outcome {
    bool called = false;
    bool value = false;
    // The handler holds a pointer to this Outcome, so the object must stay in place until the
    // reply has come.
    std::function<void(bool)> Handler() {
        return [this](bool v) {
            called = true;
            value = v;
        };
    }
    // True as soon as the handler has run, whatever it was told; false means that it never ran in
    // time. Tests therefore check Wait() first and `value` after it.
    bool Wait(int ms = kReplyWait) { return QTest::qWaitFor([this] { return called; }, ms); }
};

struct LogLines {
    LogLines() {
        // The sink writes into this object, so it must be in place before the report is sent and
        // gone before the object is.
        SetEngineLogSink([this](std::string_view line) { lines << QString::fromUtf8(line.data(), qsizetype(line.size())); });
    }
    // An empty sink replaces the capturing one; otherwise a later log line would write into a
    // destroyed list.
    ~LogLines() { SetEngineLogSink({}); }
    QStringList lines;
};

// Values stay percent-encoded, so tests can compare the exact text sent. A repeated name keeps its
// last value, and an item without '=' maps to itself, since left(-1) returns the whole text. The
// map sorts by name; the order in the query has to be checked on the raw text.
QMap<QByteArray, QByteArray> QueryItems(const QByteArray& query) {
    QMap<QByteArray, QByteArray> items;
    for (const QByteArray& pair : query.split('&')) items[pair.left(pair.indexOf('='))] = pair.mid(pair.indexOf('=') + 1);
    return items;
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, initTestCase once before them and
// init before each test and each row of a data table. A slot ending in _data supplies the rows for
// the test of the same name.
class ReportersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        UseScratchServices(m_scratch);
    }
    void init() {
        // Every test and row thus counts its requests from 0. The new server is built before the
        // assignment destroys the old one.
        m_server = StartServicesServer();
        // The reporter is one shared instance, so events left over from one test would otherwise
        // show up in the next.
        UserActionAnalysis::shareInstance().ClearLogs();
    }

    void productActionSendsTheEncryptedStyledJson();
    void userActionReplyRule_data();
    void userActionReplyRule();
    void eventRecordsGoWhateverTheOutcome();
    void feedbackLeavesOutMissingTexts();
    void statisticsQueryIsEncodedAndSigned_data();
    void statisticsQueryIsEncodedAndSigned();
    void statisticsReplyRules_data();
    void statisticsReplyRules();
    void uploadsAreByteExactForms();
    void logUploadSendsTheLogAsAnErrorText();
    void refusedAddressesReachNothing_data();
    void refusedAddressesReachNothing();
    void offlineSwitchKeepsBundleAddressesUnused();

private:
    // Shared by all tests, so files and settings put there last until the end of the run. Being
    // declared before the server, it is destroyed after it, and its folder is then deleted.
    QTemporaryDir m_scratch;
    std::unique_ptr<LocalHttpServer> m_server;
};

void ReportersTest::productActionSendsTheEncryptedStyledJson() {
    Outcome outcome;
    // Nothing is scripted here: the fallback reply "1" is above 0 and makes the report count as
    // delivered.
    UserActionAnalysis::shareInstance().ProductAction(UserActionAnalysis::kInstall, outcome.Handler());
    QVERIFY(outcome.Wait());
    QVERIFY(outcome.value);
    QCOMPARE(m_server->Requests().size(), size_t(1));
    const RecordedRequest& request = m_server->Requests()[0];
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/action.ashx"));
    // The server cuts the body by this header, so the comparison also shows that the header was
    // sent at all.
    QCOMPARE(request.headers.value("content-length"), QByteArray::number(request.body.size()));
    // Members in name order, three-blank indent, as the styled writer makes them.
    QCOMPARE(QString::fromStdString(DecryptedReport(request.body)),
             QStringLiteral("{\n   \"AppId\" : 9,\n   \"ChannelCode\" : \"7\",\n   \"MachineCode\" : \"0123456789abcdef\",\n"
                            "   \"Os\" : \"Linux-12\",\n   \"OsBit\" : 0,\n   \"TypeId\" : 1,\n   \"Version\" : \"2.5.1\"\n}\n"));
}

void ReportersTest::userActionReplyRule_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("delivered");
    // An empty logLine means that nothing may be logged for the row.
    QTest::addColumn<QString>("logLine");
    using K = ScriptedAnswer::Kind;
    QTest::newRow("1") << int(K::Reply) << QByteArray("1") << true << QString();
    // Only the leading number counts: 12 is read and the letters behind it are ignored, as blanks
    // and a plus sign are in the next row.
    QTest::newRow("12 then letters") << int(K::Reply) << QByteArray("12ok") << true << QString();
    QTest::newRow("blank and sign") << int(K::Reply) << QByteArray("  +3") << true << QString();
    QTest::newRow("0") << int(K::Reply) << QByteArray("0") << false << "【日志】[ErrorAction]ProductAction - Error:0";
    QTest::newRow("negative") << int(K::Reply) << QByteArray("-2") << false << "【日志】[ErrorAction]ProductAction - Error:-2";
    // Text without a leading number fails like 0, and the log repeats the reply as it came. Where
    // there is no text at all, as in the three rows below, the log says unknownError.
    QTest::newRow("letters") << int(K::Reply) << QByteArray("fail") << false << "【日志】[ErrorAction]ProductAction - Error:fail";
    QTest::newRow("empty") << int(K::Reply) << QByteArray() << false << "【日志】[ErrorAction]ProductAction - unknownError";
    QTest::newRow("silence: time-out") << int(K::Silence) << QByteArray() << false << "【日志】[ErrorAction]ProductAction - unknownError";
    QTest::newRow("dropped connection") << int(K::Close) << QByteArray() << false << "【日志】[ErrorAction]ProductAction - unknownError";
}

void ReportersTest::userActionReplyRule() {
    QFETCH(int, kind);
    QFETCH(QByteArray, reply);
    QFETCH(bool, delivered);
    QFETCH(QString, logLine);
    m_server->Script({{ScriptedAnswer::Kind(kind), reply}});
    // The network layer tries a dropped request once more; that one is dropped too.
    if (ScriptedAnswer::Kind(kind) == ScriptedAnswer::Kind::Close) m_server->SetFallback({ScriptedAnswer::Kind::Close});
    // Created before the report is sent, so that the line written on failure is caught.
    LogLines log;
    Outcome outcome;
    UserActionAnalysis::shareInstance().ErrorAction(QStringLiteral("disk full"), outcome.Handler());
    QVERIFY(outcome.Wait());
    QCOMPARE(outcome.value, delivered);
    QCOMPARE(log.lines, logLine.isEmpty() ? QStringList() : QStringList{logLine});
    // Works for the silent and dropped rows too, because the server records a request before it
    // decides how to answer. With a retry there are two requests; the first one is checked.
    const auto json = ServiceJson::Parse(QByteArray::fromStdString(DecryptedReport(m_server->Requests().at(0).body)));
    QVERIFY(json);
    QCOMPARE(QString::fromStdString((*json)["Content"].asString()), QStringLiteral("disk full"));
    QCOMPARE(m_server->Requests().at(0).target, QByteArray("/error.ashx"));
    // Nothing secret or of the machine in the log.
    for (const QString& line : log.lines) {
        QVERIFY(!line.contains(m_server->Address()));
        QVERIFY(!line.contains(QLatin1String(kTestReportKey)));
    }
}

void ReportersTest::eventRecordsGoWhateverTheOutcome() {
    UserActionAnalysis& reporter = UserActionAnalysis::shareInstance();
    // With no events held, the call returns false and must not send anything.
    QVERIFY(!reporter.EventAction());
    // Gives a wrongly sent request time to arrive; checking at once would pass before the network
    // had run.
    QTest::qWait(50);
    QVERIFY(m_server->Requests().empty());

    // The number is the event's Times and the flag selects its Mode: false gives 1, true gives 2.
    // The checks below read Times 2 from the first record and Mode 2 from the second.
    reporter.AddLog(QStringLiteral("Open"), 2, false, QStringLiteral("kept"));
    reporter.AddLog(QStringLiteral("Save"), 1, true, QStringLiteral("片"));
    QCOMPARE(reporter.Logs().at(0).mode, 1u);
    QCOMPARE(reporter.Logs().at(0).value, std::string("kept"));
    // The reply "0" makes the delivery fail, the case in which keeping the records would be
    // tempting.
    m_server->Script({LocalHttpServer::Body("0")});
    Outcome outcome;
    QVERIFY(reporter.EventAction(outcome.Handler()));
    // Checked before the event loop runs again, so the records are dropped when the report is
    // handed over, not when the reply arrives.
    QVERIFY(reporter.Logs().empty());
    QVERIFY(outcome.Wait());
    QVERIFY(!outcome.value);
    // The failed delivery has not brought the records back: there is again nothing to send.
    QVERIFY(!reporter.EventAction());
    const auto json = ServiceJson::Parse(QByteArray::fromStdString(DecryptedReport(m_server->Requests().at(0).body)));
    QVERIFY(json);
    QCOMPARE(m_server->Requests().at(0).target, QByteArray("/event.ashx"));
    const Json::Value& logs = (*json)["Logs"];
    QCOMPARE(int(logs.size()), 2);
    QCOMPARE(logs[1]["Code"].asString(), std::string("Save"));
    // The character lies outside ASCII and has to survive UTF-8, JSON, encryption and Base64
    // unchanged.
    QCOMPARE(QString::fromStdString(logs[1]["Value"].asString()), QStringLiteral("片"));
    QCOMPARE(logs[1]["Mode"].asUInt(), 2u);
    QCOMPARE(logs[0]["Times"].asUInt(), 2u);
    QCOMPARE((*json)["Username"].asString(), std::string());
    QCOMPARE((*json)["Version"].asString(), std::string("2.5.1"));
}

// Shows the difference between an empty text and a missing one: a null QString is still sent, as
// an empty Contact, while std::nullopt leaves the member out.
void ReportersTest::feedbackLeavesOutMissingTexts() {
    struct Case {
        std::optional<QString> content, contact;
        QStringList members;
    };
    // JsonCpp returns member names sorted, so the expected lists have to be in alphabetical order.
    const Case cases[] = {
        {QStringLiteral("slow scan"), QString(), {"AppId", "Contact", "Content", "Version"}},
        {QStringLiteral("slow scan"), std::nullopt, {"AppId", "Content", "Version"}},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        UserActionAnalysis::shareInstance().Feedback(c.content, c.contact, outcome.Handler());
        QVERIFY(outcome.Wait());
        QVERIFY(outcome.value);
        // Both cases use the same server, so the newest request belongs to the current case.
        const auto json = ServiceJson::Parse(QByteArray::fromStdString(DecryptedReport(m_server->Requests().back().body)));
        QVERIFY(json);
        QStringList members;
        for (const std::string& name : json->getMemberNames()) members << QString::fromStdString(name);
        QCOMPARE(members, c.members);
        if (c.contact) QCOMPARE((*json)["Contact"].asString(), std::string());
        QCOMPARE(m_server->Requests().back().target, QByteArray("/suggest.ashx"));
    }
}

void ReportersTest::statisticsQueryIsEncodedAndSigned_data() {
    QTest::addColumn<bool>("international");
    QTest::addColumn<QString>("productId");
    QTest::newRow("international") << true << "22";
    QTest::newRow("Chinese") << false << "105";
}

void ReportersTest::statisticsQueryIsEncodedAndSigned() {
    QFETCH(bool, international);
    QFETCH(QString, productId);
    // The edition decides the product id, which goes into the query and into the signature.
    UseEditionBundle(m_scratch, international);
    NSUserAnalysis& reporter = NSUserAnalysis::shareInstance();
    // Holds blanks, parentheses and '@' to exercise the encoding. The query below has the blanks
    // removed, not encoded, and the other signs as %28, %29 and %40.
    reporter.setStrCPUModel(QStringLiteral("Model (R) CPU @ 2.40GHz"));
    m_server->SetFallback(LocalHttpServer::Body("{\"code\":1}", 200));
    Outcome installed, soft;
    reporter.AppInstalled(installed.Handler());
    QVERIFY(installed.Wait());
    QVERIFY(installed.value);
    // Set only after the first report has finished: the install report wants JSON with code 1,
    // this one the plain text 1, and the fallback would serve both.
    m_server->SetFallback(LocalHttpServer::Body("1\n"));
    reporter.SoftInstallData(3, soft.Handler());
    QVERIFY(soft.Wait());
    QVERIFY(soft.value);

    const RecordedRequest& install = m_server->Requests().at(0);
    QCOMPARE(install.method, QByteArray("GET"));
    QCOMPARE(install.Path(), QByteArray("/api/mac/installationQuantity"));
    QStringList keys;
    // Reads the names from the raw query, since the order is part of the check and the map from
    // QueryItems loses it.
    for (const QByteArray& pair : install.Query().split('&')) keys << QString::fromLatin1(pair.left(pair.indexOf('=')));
    QCOMPARE(keys, (QStringList{"t", "product_id", "uid", "winver", "cpu", "version", "partner_id", "downurl", "sign"}));
    const auto items = QueryItems(install.Query());
    QCOMPARE(items["cpu"], QByteArray("Model%28R%29CPU%402.40GHz"));
    QCOMPARE(items["product_id"], productId.toLatin1());
    QCOMPARE(items["uid"], Configuration::shareInstance().MachineCode().toLatin1());
    QCOMPARE(items["version"], QByteArray("2.5.1"));
    QCOMPARE(items["downurl"], QByteArray());
    // The signature is the MD5 of product id and time joined without a separator: id 22 and t
    // 1700000001 give the hash of "221700000001". The time comes from the request itself, as the
    // test cannot know which second was used.
    QCOMPARE(items["sign"], MyExtensions::md5(productId + QString::fromLatin1(items["t"])).toLatin1());
    // Rules out a missing or zero time, which the signature check alone would accept.
    QVERIFY(items["t"].toLongLong() > 1700000000);

    const RecordedRequest& softRequest = m_server->Requests().at(1);
    QCOMPARE(softRequest.Path(), QByteArray("/api/tolvane/softInstallData"));
    const auto softItems = QueryItems(softRequest.Query());
    // Everything before the time must be exactly this one item, which fixes "adid" as the first
    // name and "t" as the second.
    QCOMPARE(softRequest.Query().left(softRequest.Query().indexOf("&t=")), QByteArray("adid=0"));
    QCOMPARE(softItems["type"], QByteArray("3"));
    QCOMPARE(softItems["os_bit"], QByteArray("1"));
    QCOMPARE(softItems["sign"], MyExtensions::md5(productId + QString::fromLatin1(softItems["t"])).toLatin1());
    // The edition is not among the things init resets, so the international one is put back for
    // the tests that follow.
    UseEditionBundle(m_scratch, true);
}

// Each reply is read under three rules: code equal to 1, text equal to 1, and code taken as a
// boolean. The rows are chosen where the rules part.
void ReportersTest::statisticsReplyRules_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("codeIsOne");
    QTest::addColumn<bool>("textIsOne");
    QTest::addColumn<int>("crashHandler");  // -1 not called, 0 NO, 1 YES
    QTest::newRow("code 1") << QByteArray("{\"code\":1}") << true << false << 1;
    QTest::newRow("code text 1") << QByteArray("{\"code\":\"1\"}") << true << false << 1;
    // Not 1, yet not zero either: a failure for the code rule and YES for the boolean one.
    QTest::newRow("code 2") << QByteArray("{\"code\":2}") << false << false << 1;
    // A JSON true is not taken for the number 1, but it is a YES as a boolean.
    QTest::newRow("code true") << QByteArray("{\"code\":true}") << false << false << 1;
    QTest::newRow("code 0") << QByteArray("{\"code\":0}") << false << false << 0;
    // An object without the member counts as NO, whereas a reply that is no object, like the array
    // in the next row, gives no answer at all.
    QTest::newRow("no code") << QByteArray("{\"msg\":\"x\"}") << false << false << 0;
    QTest::newRow("array") << QByteArray("[1]") << false << false << -1;
    QTest::newRow("number") << QByteArray("1") << false << true << -1;
    QTest::newRow("1 and a line break") << QByteArray("1\n") << false << true << -1;
    QTest::newRow("2") << QByteArray("2") << false << false << -1;
    QTest::newRow("empty") << QByteArray() << false << false << -1;
}

void ReportersTest::statisticsReplyRules() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, codeIsOne);
    QFETCH(bool, textIsOne);
    QFETCH(int, crashHandler);
    QCOMPARE(NSUserAnalysis::CodeIsOne(reply), codeIsOne);
    QCOMPARE(NSUserAnalysis::TextIsOne(reply), textIsOne);
    const auto code = NSUserAnalysis::CodeAsBoolean(reply);
    // An absent result is shown as -1 to fit the table's column.
    QCOMPARE(code ? int(*code) : -1, crashHandler);
    // Through the network too, for the install report.
    m_server->SetFallback(LocalHttpServer::Body(reply));
    Outcome outcome;
    // AppActive follows the code rule, so the row with the plain text 1 ends as not delivered
    // here, although TextIsOne accepts it.
    NSUserAnalysis::shareInstance().AppActive(outcome.Handler());
    QVERIFY(outcome.Wait());
    QCOMPARE(outcome.value, codeIsOne);
    QCOMPARE(m_server->Requests().at(0).Path(), QByteArray("/api/mac/activityLog"));
}

void ReportersTest::uploadsAreByteExactForms() {
    const QString dump = m_scratch.filePath(QStringLiteral("crash.dmp"));
    QFile f(dump);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length is given because the data hold a zero byte, where a plain conversion would stop.
    // It counts the ten characters and the literal's closing zero. The line break with two dashes
    // looks like the start of a boundary line and must pass through as data.
    f.write(QByteArray("MDMP\0\r\n--x", 11));
    f.close();

    QVERIFY(UserActionAnalysis::shareInstance().DumpFileAction(dump));
    // This call takes no handler, so the arrival at the server is the only sign that the upload
    // took place.
    QVERIFY(m_server->WaitForRequests(1));
    const RecordedRequest& upload = m_server->Requests().at(0);
    QCOMPARE(upload.target, QByteArray("/errorfile.ashx?aid=9&v=2.5.1&os=Linux-12&b=64"));
    // The value itself starts with a dash, so the delimiter lines in the body begin with three.
    const QByteArray boundary = "-RYEOL-FB3B405B7EAE495aB0C0295C54D4E096-";
    QCOMPARE(upload.headers.value("content-type"), "multipart/form-data; boundary=" + boundary);
    // Compared byte for byte, including the line break before the first boundary and the header
    // without a blank after its colon.
    QCOMPARE(upload.body, "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"File\"; filename=\"12312asdasd.tmp\"\r\n"
                          "Content-Type:text/plain \r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                              QByteArray("MDMP\0\r\n--x", 11) + "\r\n--" + boundary + "--\r\n");
    // A file that cannot be found is refused at once. Nothing is sent for it: the next request,
    // the crash upload, is found at index 1.
    QVERIFY(!UserActionAnalysis::shareInstance().DumpFileAction(m_scratch.filePath(QStringLiteral("missing.dmp"))));

    // A boolean true satisfies the crash upload, although CodeIsOne refuses the same reply: this
    // report takes the code as a boolean.
    m_server->SetFallback(LocalHttpServer::Body("{\"code\":true}"));
    Outcome crash;
    NSUserAnalysis::shareInstance().AppCrashFile(QStringLiteral("report.txt"), dump, crash.Handler());
    QVERIFY(crash.Wait());
    QVERIFY(crash.value);
    // Taken anew after the second request, since the growing vector may have moved its elements
    // and `upload` must not be used any more.
    const RecordedRequest& file = m_server->Requests().at(1);
    QCOMPARE(file.Path(), QByteArray("/api/mac/uploadQiniu"));
    QCOMPARE(file.headers.value("content-type"), QByteArray("multipart/form-data; boundary=unique-consistent-string"));
    // Unlike the dump form, this one starts directly with the boundary and has its names without
    // quotes.
    QCOMPARE(file.body, "--unique-consistent-string\r\nContent-Disposition: form-data; name=UPLOADCARE_PUB_KEY\r\n\r\n"
                        "demopublickey\r\n--unique-consistent-string\r\nContent-Disposition: form-data; name=UPLOADCARE_STORE\r\n\r\n"
                        "1\r\n--unique-consistent-string\r\nContent-Disposition: form-data; name=file; filename=report.txt\r\n"
                        "Content-Type: text/html\r\n\r\n" +
                            QByteArray("MDMP\0\r\n--x", 11) + "\r\n--unique-consistent-string--\r\n");
    // A file that is too large goes without its part.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One byte above the limit, the smallest size that must be left out; resize() sets it without
    // the test writing the content.
    QVERIFY(f.resize(NSUserAnalysis::kMaxUploadBytes + 1));
    f.close();
    Outcome large;
    NSUserAnalysis::shareInstance().AppCrashFile(QStringLiteral("report.txt"), dump, large.Handler());
    QVERIFY(large.Wait());
    // The rest of the form still goes out and the handler is still called, so the caller learns an
    // outcome.
    QVERIFY(!m_server->Requests().at(2).body.contains("name=file"));
}

void ReportersTest::logUploadSendsTheLogAsAnErrorText() {
    // Moves the user's data folder into the scratch directory before the first call, so the test
    // neither reads nor writes a real log.
    qputenv("XDG_DATA_HOME", m_scratch.filePath(QStringLiteral("data")).toUtf8());
    const QString folder = m_scratch.filePath(QStringLiteral("data/Vizuvu-Dur"));
    QDir().mkpath(folder);
    QFile log(folder + QStringLiteral("/Corvan.log"));
    UserActionAnalysis& reporter = UserActionAnalysis::shareInstance();
    QVERIFY(!reporter.UploadLogAction());  // no file
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.close();
    QVERIFY(!reporter.UploadLogAction());  // empty
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("scan ended: 12 records\n");
    log.close();
    QVERIFY(reporter.UploadLogAction());
    QVERIFY(m_server->WaitForRequests(1));
    // Exactly one request in total shows that the two refused calls above sent nothing.
    QCOMPARE(m_server->Requests().size(), size_t(1));
    // The log travels by the same route as ErrorAction, with its whole text, line break included,
    // as Content.
    QCOMPARE(m_server->Requests().at(0).target, QByteArray("/error.ashx"));
    const auto json = ReportJson(m_server->Requests().at(0).body);
    QVERIFY(json);
    QCOMPARE((*json)["Content"].asString(), std::string("scan ended: 12 records\n"));
}

void ReportersTest::refusedAddressesReachNothing_data() {
    QTest::addColumn<QString>("address");
    // The host belongs to a range reserved for documentation, so even a request sent by mistake
    // would reach no real service.
    QTest::newRow("plain http to another host") << "http://192.0.2.1";
    QTest::newRow("empty: the service is off") << "";
    QTest::newRow("no scheme") << "127.0.0.1:1";
}

void ReportersTest::refusedAddressesReachNothing() {
    QFETCH(QString, address);
    // The two reporters get their address in different ways, one from the settings and one by a
    // setter, so both have to be changed after init has pointed them at the local server.
    NSUserDefaults::standardUserDefaults().setString(QString::fromLatin1(ServiceSettings::kStatisticsAddress), address);
    UserActionAnalysis::shareInstance().SetDomainName(address);
    Outcome stat, action;
    NSUserAnalysis::shareInstance().AppInstalled(stat.Handler());
    UserActionAnalysis::shareInstance().ProductAction(3, action.Handler());
    // A refused address still ends in a call of the handler, with false, so no caller is left
    // waiting.
    QVERIFY(stat.Wait());
    QVERIFY(action.Wait());
    QVERIFY(!stat.value);
    QVERIFY(!action.value);
    // The rule itself: https is allowed for this host and plain http is not. The local server's
    // own http address is accepted, as the other tests depend on it.
    QVERIFY(ServiceNetwork::IsAllowed(QUrl(QStringLiteral("https://example.com/x"))));
    QVERIFY(!ServiceNetwork::IsAllowed(QUrl(QStringLiteral("http://example.com/x"))));
}

void ReportersTest::offlineSwitchKeepsBundleAddressesUnused() {
    // Without a setting the address would come from the bundle, which is the case the switch has
    // to cover.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(ServiceSettings::kUserActionAddress));
    QVERIFY(!qEnvironmentVariableIsEmpty(ServiceSettings::kOfflineVariable));  // set for every test run
    // An empty address means that the service is off.
    QCOMPARE(ServiceSettings::Address(ServiceSettings::kUserActionAddress), QString());
    // Lifted only to show that the bundle does hold an address, so the empty result above came
    // from the switch. It is set again right after the comparison.
    qunsetenv(ServiceSettings::kOfflineVariable);
    QCOMPARE(ServiceSettings::Address(ServiceSettings::kUserActionAddress), QStringLiteral("https://never.invalid"));
    qputenv(ServiceSettings::kOfflineVariable, "1");
    // A setting always wins.
    NSUserDefaults::standardUserDefaults().setString(QString::fromLatin1(ServiceSettings::kUserActionAddress),
                                                     m_server->Address() + u'/');
    // The setting holds even with the switch on, and the slash added at its end is removed, so
    // that paths such as "/error.ashx" can be appended.
    QCOMPARE(ServiceSettings::Address(ServiceSettings::kUserActionAddress), m_server->Address());
}

RECORY_QTEST_MAIN(ReportersTest)
#include "Reporters_test.moc"
