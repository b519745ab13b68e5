// The guide as an embeddable page: each choice reaches the delegate and closes the window that
// holds the page; only the phone choice records that the guide is done; without a delegate the
// choices still close; the Chinese texts sit 10 lower; the page loaded last is the shared one.
#include <QtTest>

#include "Configuration.h"
#include "NSGuideView.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "UnflippedFrame.h"

namespace {
// Builds a guide page in a window of its own, clicks one of its two buttons and reads back what
// the click leaves behind: the words the delegate heard, whether the window is still up, and the
// stored flag. Chooser keeps the delegate calls in order, so a missing or doubled call shows in
// the list. Language and user defaults are shared by the whole process, so both are set before a
// page is built.
class Chooser : public QObject, public NSGuideViewDelegate {
public:
    QStringList heard;
    void SelectPCRecovery() override { heard << QStringLiteral("pc"); }
    void SelectMobileRecovery() override { heard << QStringLiteral("mobile"); }
};

// page is declared after window and so is destroyed first, while the window its view was parented
// to still exists.
struct Held {
    QWidget window;
    NSGuideView page;
    Held() {
        page.view()->setParent(&window);
        window.show();
    }
};
}  // namespace

class GuideViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        NSUserDefaults::SetStorageFile(m_scratch.filePath(QStringLiteral("defaults.ini")));
        NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    }
    // Runs before every row. Without it the flag stored by a phone row would still read true in
    // "computer, no delegate", which expects false.
    void init() { NSUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("Guide_Key")); }

    void choicesReachTheDelegateAndClose_data();
    void choicesReachTheDelegateAndClose();
    void chineseTextsSitLower();

private:
    QTemporaryDir m_scratch;
};

void GuideViewTest::choicesReachTheDelegateAndClose_data() {
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("withDelegate");
    QTest::newRow("computer") << false << true;
    QTest::newRow("phone") << true << true;
    QTest::newRow("phone, no delegate") << true << false;
    QTest::newRow("computer, no delegate") << false << false;
}

void GuideViewTest::choicesReachTheDelegateAndClose() {
    QFETCH(bool, phone);
    QFETCH(bool, withDelegate);
    Held held;
    QCOMPARE(NSGuideView::shareInstance(), &held.page);
    Chooser chooser;
    if (withDelegate) held.page.setDelegate(&chooser);
    QCOMPARE(held.page.GuidePCTitle()->text(), Localized("GuidePCTitle"));
    (phone ? held.page.GuideIOSButton() : held.page.GuidePCButton())->click();
    // Without a delegate the chooser exists but was never handed to the page, so its list must
    // stay empty.
    QCOMPARE(chooser.heard, withDelegate ? QStringList{phone ? "mobile" : "pc"} : QStringList{});
    QVERIFY(!held.window.isVisible());
    QCOMPARE(Configuration::shareInstance().isGuide(), phone);
}

void GuideViewTest::chineseTextsSitLower() {
    double englishY = 0;
    {
        Held held;
        englishY = UnflippedFrame::Frame(held.page.GuidePCText()).y;
        // y grows upward in these frames: a title 100 above its text has the larger y, and "10
        // lower" is englishY - 10.
        QCOMPARE(UnflippedFrame::Frame(held.page.GuidePCTitle()).y - englishY, 100.0);
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kSimplifiedChinese);
    Held held;
    QCOMPARE(UnflippedFrame::Frame(held.page.GuidePCText()).y, englishY - 10);
    QCOMPARE(UnflippedFrame::Frame(held.page.GuideIOSText()).y, englishY - 10);
    held.page.UpdateLanguage();  // texts again, no second move
    QCOMPARE(UnflippedFrame::Frame(held.page.GuidePCText()).y, englishY - 10);
    QCOMPARE(held.page.GuideTitle()->text(), Localized("GuideTitle"));
    // initTestCase sets English just once for the run, so the language is handed back here.
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

RECORY_QTEST_MAIN(GuideViewTest)
#include "GuideView_test.moc"
