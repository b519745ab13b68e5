// Settings: the channel from the bundle kept in the user defaults, the machine code, and the
// guide and report flags with their shared key.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Bundle.h"
#include "Configuration.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"

namespace {
// Steers the two places the settings come from, a bundle folder and a defaults file, both scratch
// and both set in initTestCase before anything reads them. WritePartner replaces the bundle's
// settings, and ResetShareInstance then plays a new start of the program. The defaults file lasts
// for the whole run, so each test removes the keys it depends on.
void WritePartner(const QString& root, const QString& partner) {
    QFile f(root + "/Configuration.plist");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QString(R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Partner</key><string>%1</string>)"
                    "<key>International</key><integer>1</integer></dict></plist>")
                .arg(partner)
                .toUtf8());
}
}  // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void channelComesFromTheBundleOnce();
    void machineCodeIsTheDigestOfTheAddress();
    void reportFlagsShareOneKey();

private:
    QTemporaryDir m_root, m_defaults;
};

void ConfigurationTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    Bundle::SetResourceRoot(m_root.path());
}

void ConfigurationTest::channelComesFromTheBundleOnce() {
    struct Case {
        QString bundlePartner;
        bool storedBefore;
        QString expected;
    };
    // The order matters: the second case relies on the "A7" stored by the first, and the third
    // removes it to start afresh.
    const Case cases[] = {
        {"A7", false, "A7"},
        {"B9", true, "A7"},  // once stored, a changed bundle has no effect
        {"", false, "0"},    // an empty channel reads "0"
    };
    for (const Case& c : cases) {
        if (!c.storedBefore) NSUserDefaults::standardUserDefaults().removeObjectForKey("Partner");
        WritePartner(m_root.path(), c.bundlePartner);
        // Follows the changes to bundle and defaults, so the new instance finds both in place.
        Configuration::ResetShareInstance();
        Configuration& config = Configuration::shareInstance();
        // Gives the old instance a value, so that the empty text read after the last reset shows
        // it was not carried over.
        config.setScanWXid("wxid_x");
        QCOMPARE(config.Partner(), c.expected);
        QCOMPARE(NSUserDefaults::standardUserDefaults().stringForKey("Partner"), c.expected);
    }
    Configuration::ResetShareInstance();
    QCOMPARE(Configuration::shareInstance().ScanWXid(), QString());  // empty at every start
}

void ConfigurationTest::machineCodeIsTheDigestOfTheAddress() {
    // Each byte is written in decimal without padding: 1c gives 28, 42 gives 66 and ab gives 171.
    // With no bytes at all the text is six zeros.
    QCOMPARE(Configuration::MacAddressText(QByteArray::fromHex("001c42abcdef")), QString("0:28:66:171:205:239"));
    QCOMPARE(Configuration::MacAddressText({}), QString("0:0:0:0:0:0"));
    const QString code = Configuration::MachineCodeFor("0:0:0:0:0:0");
    QCOMPARE(code.size(), 16);
    QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(code).hasMatch());
    // The real address differs between machines, so the expected code is computed from it instead
    // of being written down.
    QCOMPARE(Configuration::shareInstance().MachineCode(), Configuration::MachineCodeFor(Configuration::macAddress()));
}

// The install and activity reports both live in StatInstallation_Key. The install flag accepts YES
// or a date, the activity flag only today's date: with no value both are false, with today's date
// both are true, with YES only the install flag is.
void ConfigurationTest::reportFlagsShareOneKey() {
    NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
    Configuration& c = Configuration::shareInstance();
    // Values from earlier use of the defaults file would make the first checks fail.
    for (const char* key : {"Guide_Key", "StatInstallation_Key", "SoftInstallData_Installation_Key",
                            "SoftInstallData_Active_Key"})
        d.removeObjectForKey(key);
    QVERIFY(!c.isGuide() && !c.isStatInstallation() && !c.isStatActive());
    QVERIFY(!c.isSoftInstallData_Installation() && !c.isSoftInstallData_Active());

    c.SaveStatActive();  // today's date text: install reads YES as well
    QVERIFY(c.isStatActive());
    QVERIFY(c.isStatInstallation());
    c.SaveStatInstallation();  // YES overwrites the day: the activity report is due again
    QVERIFY(c.isStatInstallation());
    QVERIFY(!c.isStatActive());
    d.setString("StatInstallation_Key", "2001/01/01");  // another day
    QVERIFY(!c.isStatActive());

    c.SaveGuide();
    c.SaveSoftInstallData_Installation();
    c.SaveSoftInstallData_Active();
    QVERIFY(c.isGuide() && c.isSoftInstallData_Installation() && c.isSoftInstallData_Active());
    // This flag also stores the day, but under a key of its own, so saving the installation flag
    // does not overwrite it.
    QCOMPARE(d.stringForKey("SoftInstallData_Active_Key"), Configuration::TodayText());
}

RECORY_QTEST_GUILESS_MAIN(ConfigurationTest)
#include "Configuration_test.moc"
