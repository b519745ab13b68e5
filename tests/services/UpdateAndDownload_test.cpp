// The update check and the desktop product's window against a local server: a newer version
// offers its download address, the same version is up to date, no reply or no version document
// says the check could not be made (shown whole, however many lines it takes in the language), and
// an older check's late answer is dropped; versions compare
// part by part as integers. The product window finds an installed product, downloads the image
// into the Downloads folder, opens it only when its SHA-256 matches the checksum of the setting or
// of the update document (else it shows the folder and says why), and ends a failed or silent
// download as failed with nothing left behind.
#include <QtTest>

#include <QCryptographicHash>
#include <QDesktopServices>

#include "Appearance.h"
#include "LocalHttpServer.h"
#include "NSDownloadPackageView.h"
#include "NSLanguage.h"
#include "NSWindowControllerCheckUpdateApp.h"
#include "PaintedContrast.h"
#include "QtTestMain.h"
#include "ServiceTestSupport.h"

namespace {

// Catches QDesktopServices::openUrl() for these three schemes while an instance is in scope, so a
// click in a test is recorded instead of starting a browser or file manager. The registration is
// process-wide, so keep the object local to the part of the test that clicks.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() {
        for (const char* scheme : {"file", "https", "http"}) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Gives the schemes back to the platform's default handling, so a later test does not call
    // into a destroyed object.
    ~OpenedUrls() override {
        for (const char* scheme : {"file", "https", "http"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    // Found at run time through the string "open" given to setUrlHandler(), so it has to stay an
    // invokable slot of that name. A rename would still compile, but nothing would be recorded.
    void open(const QUrl& url) { urls.push_back(url); }
};

class ClosedDelegate : public QObject, public NSDownloadPackageViewDelegate {
public:
    int closes = 0;
    void NSDownloadPackageView_CloseEvent() override { ++closes; }
};

// 4 + 70000 + 12 = 70016 bytes. Head and tail differ from the filler, so a body that lost its
// start or its end fails the byte comparison, not just a size check.
const QByteArray kImage = QByteArray("koly") + QByteArray(70000, 'd') + QByteArray("end of image");

// Gives 64 lower-case hex digits; one data row upper-cases them to show that the comparison
// ignores case.
QString Sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

class UpdateAndDownloadTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first init(). The scratch settings come first, so that everything
    // after them works on the temporary store and not on the user's own.
    void initTestCase() {
        UseScratchServices(m_scratch);
        // On Linux, Qt takes the home folder from HOME and the user's standard folders from the
        // configuration under XDG_CONFIG_HOME. Both must be redirected before init() runs, because
        // init() deletes the download folder with all its contents.
        qputenv("HOME", m_scratch.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_scratch.filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(m_scratch.filePath(QStringLiteral("home")));
        QDir().mkpath(m_scratch.filePath(QStringLiteral("apps")));
        // An empty folder of the test's own, so a product really installed on the machine cannot
        // change the state the window starts in.
        NSDownloadPackageView::SetApplicationsFolder(m_scratch.filePath(QStringLiteral("apps")));
    }
    // Each test and each data row gets a new server, so Requests() counts from 0 and the addresses
    // in the settings are written again for it. The checksum is removed because settings outlive a
    // test: one left over would hide the rows that rely on the update document.
    void init() {
        m_server = StartServicesServer();
        NSUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(ServiceSettings::kProductSha256));
        QDir(NSDownloadPackageView::DownloadFolder()).removeRecursively();
    }
    // Also runs after a failed test. Dropping both shared instances makes the next shareInstance()
    // start without the old state. The applications folder is emptied because the bundle made by
    // productFoundInTheApplicationsFolder() would make later tests find the product installed.
    void cleanup() {
        NSWindowControllerCheckUpdateApp::ResetShareInstance();
        NSDownloadPackageView::ResetShareInstance();
        QDir(m_scratch.filePath(QStringLiteral("apps"))).removeRecursively();
        QDir().mkpath(m_scratch.filePath(QStringLiteral("apps")));
    }

    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // the two must be renamed together. Tests run in the order of declaration.
    void versionsCompareAsIntegers_data();
    void versionsCompareAsIntegers();
    void updateCheckTellsItsOutcome_data();
    void updateCheckTellsItsOutcome();
    void failureMessageIsShownWhole();
    void olderCheckAnswerIsDropped();
    void productFoundInTheApplicationsFolder();
    void downloadOpensOnlyAVerifiedImage_data();
    void downloadOpensOnlyAVerifiedImage();
    void failedDownloadLeavesNothing_data();
    void failedDownloadLeavesNothing();
    void chineseEditionAddressesAndNames();
    void downloadWindowFollowsTheAppearance();

private:
    // Holds settings, edition bundles, home and applications folder; removed from disk when the
    // test object is destroyed.
    QTemporaryDir m_scratch;
    std::unique_ptr<LocalHttpServer> m_server;
};

void UpdateAndDownloadTest::versionsCompareAsIntegers_data() {
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("newer");
    // As text "3.10" would sort before "3.9", since '1' < '9'; as integers 10 > 9.
    QTest::newRow("3.10 > 3.9") << "3.10" << "3.9" << true;
    QTest::newRow("2.0.1 > 2.0") << "2.0.1" << "2.0" << true;
    // Missing parts count as 0, so 2.0 is read as 2.0.0 and the two are equal, while 2.0.1 in the
    // row above is newer.
    QTest::newRow("2.0.0 = 2.0") << "2.0.0" << "2.0" << false;
    QTest::newRow("2.0 < 2.0.1") << "2.0" << "2.0.1" << false;
    QTest::newRow("2.1 > 2.0.9") << "2.1" << "2.0.9" << true;
    QTest::newRow("1.9.9 < 2.0") << "1.9.9" << "2.0" << false;
    // A plain toInt() on "5b" fails and gives 0, which would make 1.5b older than 1.4. The leading
    // digits have to count: 5 > 4.
    QTest::newRow("5b counts as 5") << "1.5b" << "1.4" << true;
    // Reads as 1, 0, 1 against 1, 0, 0, so the third part decides.
    QTest::newRow("empty part is 0") << "1..1" << "1.0.0" << true;
    QTest::newRow("same") << "1.0.0" << "1.0.0" << false;
}

void UpdateAndDownloadTest::versionsCompareAsIntegers() {
    QFETCH(QString, remote);
    QFETCH(QString, local);
    QFETCH(bool, newer);
    // The offered version goes first. The comparison is strict: equal versions give false, so the
    // user is not offered what is already installed.
    QCOMPARE(NSWindowControllerCheckUpdateApp::isVersion(remote, local), newer);
}

// The local version is the 2.5.1 set by UseScratchServiceSettings(): 2.6 wins at the second part
// (6 > 5) and 2.4.9 loses there (4 < 5). Enums travel as int, which needs no metatype
// registration. The titles are the English texts, the language UseEditionBundle() selects.
void UpdateAndDownloadTest::updateCheckTellsItsOutcome_data() {
    using K = ScriptedAnswer::Kind;
    using S = NSWindowControllerCheckUpdateApp::State;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("title");
    QTest::newRow("newer") << int(K::Reply) << QByteArray(R"({"version":"2.6","info":"Faster","download":"https://www.corvan.com/x"})")
                           << int(S::UpdateAvailable) << "A new version is available.";
    QTest::newRow("same version") << int(K::Reply) << QByteArray(R"({"version":"2.5.1"})") << int(S::UpToDate)
                                  << "You are using the latest version.";
    QTest::newRow("older") << int(K::Reply) << QByteArray(R"({"version":"2.4.9"})") << int(S::UpToDate)
                           << "You are using the latest version.";
    QTest::newRow("not JSON") << int(K::Reply) << QByteArray("<html>busy</html>") << int(S::CheckFailed)
                              << "Could not check for updates. Please check your network connection and try again.";
    // Valid JSON without a version must end as a failed check; calling it up to date would tell
    // the user something the server never said.
    QTest::newRow("no version") << int(K::Reply) << QByteArray(R"({"info":"x"})") << int(S::CheckFailed)
                                << "Could not check for updates. Please check your network connection and try again.";
    QTest::newRow("silence") << int(K::Silence) << QByteArray() << int(S::CheckFailed)
                             << "Could not check for updates. Please check your network connection and try again.";
}

void UpdateAndDownloadTest::updateCheckTellsItsOutcome() {
    QFETCH(int, kind);
    QFETCH(QByteArray, reply);
    QFETCH(int, state);
    QFETCH(QString, title);
    // Scripted before Show(), because Show() already starts the request.
    m_server->Script({{ScriptedAnswer::Kind(kind), reply}});
    OpenedUrls opened;
    NSWindowControllerCheckUpdateApp& update = NSWindowControllerCheckUpdateApp::shareInstance();
    update.Show();
    // Checked before the test runs the event loop, so the loading display is seen before an answer
    // is handled.
    QCOMPARE(update.state(), NSWindowControllerCheckUpdateApp::State::Checking);
    QVERIFY(update.LoadingShow()->isVisible());
    // Waits for the end of Checking rather than for the expected state, so a wrong outcome fails
    // at once in the next comparison and shows both values. The silent row gets here only through
    // the 1500 ms request time-out, which kReplyWait is derived from.
    QTRY_VERIFY_WITH_TIMEOUT(update.state() != NSWindowControllerCheckUpdateApp::State::Checking, kReplyWait);
    QCOMPARE(int(update.state()), state);
    QCOMPARE(update.NewVersionTitle()->text(), title);
    QVERIFY(!update.LoadingShow()->isVisible());
    QCOMPARE(m_server->Requests().at(0).target, QByteArray("/ios/mac/newversionex.htm"));
    const bool available = state == int(NSWindowControllerCheckUpdateApp::State::UpdateAvailable);
    QCOMPARE(update.UpdateAppButton()->isVisible(), available);
    if (available) {
        QCOMPARE(update.UpdateInfo()->toPlainText(), QStringLiteral("Faster"));
        update.UpdateAppButton()->click();
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.corvan.com/x"))});
    }
}

void UpdateAndDownloadTest::failureMessageIsShownWhole() {
    // German needs three lines for the failure; the title grows into the room the hidden notes leave.
    qint64 german = -1;
    // Language codes are looked up by folder name instead of fixing a number here. If none of the
    // codes 0 to 39 gives "de", german stays -1 and the check below stops the test before the
    // language is changed.
    for (qint64 code = 0; code < 40 && german < 0; ++code)
        if (NSLanguage::FolderForCode(code) == QLatin1String("de")) german = code;
    QVERIFY(german >= 0);
    NSLanguage::shareInstance().setLanguage(german);
    m_server->Script({{ScriptedAnswer::Kind::Reply, QByteArray("<html>busy</html>")}});
    NSWindowControllerCheckUpdateApp& update = NSWindowControllerCheckUpdateApp::shareInstance();
    update.Show();
    QTRY_COMPARE_WITH_TIMEOUT(update.state(), NSWindowControllerCheckUpdateApp::State::CheckFailed,
                              kReplyWait);
    const QLabel* title = update.NewVersionTitle();
    // The height the wrapped text needs at the label's present width. It is measured while the
    // German text is still showing.
    const int needed = title->heightForWidth(title->width());
    // Switched back before the last two checks, because a failing QVERIFY2 returns at once and
    // would leave later tests in German.
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    // Guards the test itself: if the text came to fit in two lines, the height check below would
    // pass without proving anything.
    QVERIFY2(needed > 40, "the German failure message should take more than two lines");
    QVERIFY2(title->height() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(title->height()).arg(needed)));
}

void UpdateAndDownloadTest::olderCheckAnswerIsDropped() {
    // The first check's request is never answered; the second finds a newer version; the first's
    // time-out afterwards changes nothing.
    m_server->Script({{ScriptedAnswer::Kind::Silence}, LocalHttpServer::Body(R"({"version":"9.0"})")});
    NSWindowControllerCheckUpdateApp& update = NSWindowControllerCheckUpdateApp::shareInstance();
    update.Show();
    // The script is answered in order of arrival. Without this wait the second check could reach
    // the server first and take the silence meant for the first.
    QVERIFY(m_server->WaitForRequests(1));
    update.CheckUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(update.state(), NSWindowControllerCheckUpdateApp::State::UpdateAvailable,
                              kReplyWait);
    // 1500 + 500 = 2000 ms, counted from after the second answer, so the first request has
    // certainly timed out by the end.
    QTest::qWait(kServiceTimeoutMs + 500);  // past the first request's time-out
    QCOMPARE(update.state(), NSWindowControllerCheckUpdateApp::State::UpdateAvailable);
}

void UpdateAndDownloadTest::productFoundInTheApplicationsFolder() {
    const QString apps = NSDownloadPackageView::ApplicationsFolder();
    // Another folder in the same place, which must not be taken for the product.
    QDir(apps).mkpath(QStringLiteral(".hidden"));
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    ClosedDelegate delegate;
    product.DownloadPackage(&delegate);
    product.setDelegate(&delegate);
    QCOMPARE(product.eDownloadState(), qint64(NSDownloadPackageView::NotInstalled));
    QCOMPARE(product.RunButton()->title(), QStringLiteral("Download"));
    QVERIFY(!product.isCheck());
    // Installed while the window is open: the next tick of the check says "Run".
    QDir(apps).mkpath(QStringLiteral("Corvan Data Recovery.app"));
    // Called directly, so the test need not wait for the window's timer.
    product.Check();
    QCOMPARE(product.eDownloadState(), qint64(NSDownloadPackageView::Installed));
    QCOMPARE(product.RunButton()->title(), QStringLiteral("Run"));
    OpenedUrls opened;
    product.RunButton()->click();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(apps + QStringLiteral("/Corvan Data Recovery.app"))});
    QVERIFY(!product.Window()->isVisible());
    QCOMPARE(delegate.closes, 1);
    // Finding and running an installed product is purely local; no request may reach the server.
    QVERIFY(m_server->Requests().empty());
}

void UpdateAndDownloadTest::downloadOpensOnlyAVerifiedImage_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("knownLength");
    QTest::addColumn<bool>("opened");
    // The checksum is upper-case here while Sha256() gives lower case, so this row passes only if
    // case is ignored.
    const QByteArray good = "{\"version\":\"1.0\",\"product_sha256\":\"" + Sha256(kImage).toUpper().toLatin1() + "\"}";
    QTest::newRow("setting matches") << Sha256(kImage) << QByteArray() << true << true;
    // A well-formed digest of other bytes: what fails is the match, not the format.
    QTest::newRow("setting differs") << Sha256("other") << QByteArray() << true << false;
    QTest::newRow("update document matches") << QString() << good << true << true;
    QTest::newRow("update document without checksum") << QString() << QByteArray("{\"version\":\"1.0\"}") << true << false;
    QTest::newRow("length unknown, setting matches") << Sha256(kImage) << QByteArray() << false << true;
}

void UpdateAndDownloadTest::downloadOpensOnlyAVerifiedImage() {
    QFETCH(QString, setting);
    QFETCH(QByteArray, document);
    QFETCH(bool, knownLength);
    QFETCH(bool, opened);
    // init() removed the key, so a row with an empty setting runs with no checksum setting at all.
    if (!setting.isEmpty())
        NSUserDefaults::standardUserDefaults().setString(QString::fromLatin1(ServiceSettings::kProductSha256), setting);
    ScriptedAnswer image = LocalHttpServer::Body(kImage);
    image.knownLength = knownLength;
    // The image is the first request of a download, as the target check on request 0 confirms, so
    // its answer must lead the script.
    m_server->Script({image, LocalHttpServer::Body(document)});
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    product.DownloadPackage(nullptr);
    product.RunButton()->click();
    QCOMPARE(product.eDownloadState(), qint64(NSDownloadPackageView::Downloading));
    QVERIFY(!product.RunButton()->isVisible());
    QVERIFY(product.Progress()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(product.eDownloadState(), qint64(NSDownloadPackageView::Downloaded),
                              kReplyWait);
    // Waited for separately, because the state may already be Downloaded before the button is
    // shown again.
    QTRY_VERIFY_WITH_TIMEOUT(product.RunButton()->isVisible(), kReplyWait);
    QCOMPARE(product.RunButton()->title(), QStringLiteral("Open and install"));
    QCOMPARE(m_server->Requests().at(0).target, QByteArray("/download/CorvanSetup.dmg"));
    const QString image_path = NSDownloadPackageView::DownloadFolder() + QStringLiteral("/Corvan Data Recovery.dmg");
    QCOMPARE(product.strOpenAddress(), image_path);
    QFile written(image_path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), kImage);

    // Created only now, so the list holds just what this click opens. The verdict on the checksum
    // shows here: the file has been written and the title reads "Open and install" in the rejected
    // rows too.
    OpenedUrls urls;
    product.RunButton()->click();
    if (opened) {
        QCOMPARE(urls.urls, QList<QUrl>{QUrl::fromLocalFile(image_path)});
        QVERIFY(ShownAlerts().empty());
    } else {
        QCOMPARE(urls.urls, QList<QUrl>{QUrl::fromLocalFile(NSDownloadPackageView::DownloadFolder())});
        QCOMPARE(TakeShownAlert(), QStringLiteral("The downloaded file could not be verified, so it was not opened. Its folder is shown instead."));
    }
    // Opening or refusing leaves the state alone, so the button does not go back to offering a
    // download.
    QCOMPARE(product.eDownloadState(), qint64(NSDownloadPackageView::Downloaded));
}

void UpdateAndDownloadTest::failedDownloadLeavesNothing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("not found") << int(ScriptedAnswer::Kind::Reply) << 404;
    QTest::newRow("server error") << int(ScriptedAnswer::Kind::Reply) << 500;
    // No HTTP reply is sent for this kind or the next, so the status is a mere placeholder.
    QTest::newRow("silence") << int(ScriptedAnswer::Kind::Silence) << 0;
    QTest::newRow("dropped") << int(ScriptedAnswer::Kind::Close) << 0;
}

void UpdateAndDownloadTest::failedDownloadLeavesNothing() {
    QFETCH(int, kind);
    QFETCH(int, status);
    // Set as the fallback and not as a script, so the outcome does not depend on how many requests
    // the download makes.
    m_server->SetFallback({ScriptedAnswer::Kind(kind), "<html>missing</html>", status});
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    product.DownloadPackage(nullptr);
    product.RunButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(product.eDownloadState(), qint64(NSDownloadPackageView::Failed), kReplyWait);
    QCOMPARE(product.RunButton()->title(), QStringLiteral("Download failed, try again"));
    QVERIFY(product.RunButton()->isVisible());
    QVERIFY(!product.Progress()->isVisible());
    // Neither a finished image nor a partial file may remain. A folder that was never created also
    // gives an empty list.
    QVERIFY(QDir(NSDownloadPackageView::DownloadFolder()).entryList(QDir::Files).isEmpty());
    // A click starts again.
    m_server->SetFallback(LocalHttpServer::Body(kImage));
    product.RunButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(product.eDownloadState(), qint64(NSDownloadPackageView::Downloaded),
                              kReplyWait);
}

void UpdateAndDownloadTest::chineseEditionAddressesAndNames() {
    // This also sets the language to English again, so the Chinese product names below come from
    // the edition and not from the language.
    UseEditionBundle(m_scratch, false);
    // The update check runs first in this test, so its document leads and the image follows.
    // Version 1.0 is older than 2.5.1, hence UpToDate.
    m_server->Script({LocalHttpServer::Body(R"({"version":"1.0"})"), LocalHttpServer::Body(kImage)});
    NSWindowControllerCheckUpdateApp& update = NSWindowControllerCheckUpdateApp::shareInstance();
    update.Show();
    QTRY_COMPARE_WITH_TIMEOUT(update.state(), NSWindowControllerCheckUpdateApp::State::UpToDate, kReplyWait);
    QCOMPARE(m_server->Requests().at(0).target, QByteArray("/update6/iphone/newversionex.htm"));
    NSUserDefaults::standardUserDefaults().setString(QString::fromLatin1(ServiceSettings::kProductSha256), Sha256(kImage));
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    product.DownloadPackage(nullptr);
    QCOMPARE(product.iPhoenRecoveryTitle()->text(), QStringLiteral("墨岚石数据恢复"));
    QCOMPARE(product.strRunAppName(), QStringLiteral("墨岚石数据恢复.app"));
    product.RunButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(product.eDownloadState(), qint64(NSDownloadPackageView::Downloaded),
                              kReplyWait);
    QCOMPARE(m_server->Requests().at(1).target, QByteArray("/download/DodAvovuduVuzuv.dmg"));
    QCOMPARE(product.strOpenAddress(), NSDownloadPackageView::DownloadFolder() + QStringLiteral("/墨岚石数据恢复.dmg"));
    QVERIFY(QFile::exists(product.strOpenAddress()));
    // The edition is otherwise chosen just once, in initTestCase(), so later tests rely on this
    // switch back.
    UseEditionBundle(m_scratch, true);
}

// The product window in each appearance, and after a switch while it is open: light, the design's
// white card on light blue; dark, a dark card on a darker surround. The title and the
// instructions read on the card at 4.5:1 in both.
void UpdateAndDownloadTest::downloadWindowFollowsTheAppearance() {
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    product.DownloadPackage(nullptr);
    // Dark, light, dark again: the open window has to follow a switch in both directions.
    for (const QString& name : {Appearance::kDarkAqua, Appearance::kAqua, Appearance::kDarkAqua}) {
        Appearance::shared().SetForcedName(name);
        // Lets the events the switch has posted be handled before the window is painted into the
        // picture.
        QCoreApplication::processEvents();
        const QImage picture = product.Window()->grab().toImage();
        // Fixed sample points: x = 20 must lie outside the card and x = 120 inside it, clear of
        // text. A change to the window's layout may require moving them.
        const QColor surround = picture.pixelColor(20, 200);
        const QColor card = picture.pixelColor(120, 200);
        const bool dark = name == Appearance::kDarkAqua;
        QVERIFY2(dark ? TextContrast::Luminance(card) < 0.1 : card == QColor(Qt::white), qPrintable(name + card.name()));
        QVERIFY2(dark ? TextContrast::Luminance(surround) < 0.1 : TextContrast::Luminance(surround) > 0.8,
                 qPrintable(name + surround.name()));
        for (QLabel* text : {product.iPhoenRecoveryTitle(), product.iPhoneRecoveryInstructions()}) {
            // The picture covers the whole window, so the label's rectangle has to be mapped from
            // its own coordinates to the window's.
            const QRect where(text->mapTo(product.Window(), QPoint(0, 0)), text->size());
            const double ratio = PaintedContrast(picture, where, card);
            QVERIFY2(ratio >= 4.5, qPrintable(name + u' ' + text->text().left(20) + u' ' + QString::number(ratio)));
        }
    }
    // The appearance is shared by the whole process and cleanup() does not reset it, so the forced
    // name must not outlive this test.
    Appearance::shared().SetForcedName(QString());
}

// The .moc include after it is needed because the Q_OBJECT classes are declared in this .cpp and
// not in a header.
RECORY_QTEST_MAIN(UpdateAndDownloadTest)
#include "UpdateAndDownload_test.moc"
