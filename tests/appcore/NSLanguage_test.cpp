// Language resolution from the preferred-language list, the edition rule, folders, direction,
// and text lookups (also through the engine and from another thread during a switch).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "Bundle.h"
#include "LocalizedText.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"

namespace {
// Makes the parent folder first, since the .lproj folders do not exist yet. The file is closed
// when f goes out of scope, so its bytes are on disk before a test reads them.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ConfigPlist(int international) {
    return QByteArray(R"(<?xml version="1.0"?><plist version="1.0"><dict><key>International</key><integer>)") +
           QByteArray::number(international) + "</integer></dict></plist>";
}
}  // namespace

// The tests share process-wide state: the resource root, the stored defaults, the
// preferred-language list and the single NSLanguage instance. initTestCase() runs once and points
// the first two at temporary folders; init() runs before each test and each data row and undoes
// what the one before left. The language list is not reset there, so each test sets its own.
class NSLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void resolvesTheSystemLanguage_data();
    void resolvesTheSystemLanguage();
    void editionDecidesTheStartingLanguage_data();
    void editionDecidesTheStartingLanguage();
    void storedCodeOutsideTheTableFollowsTheSystemFolder();
    void lookupsFollowASwitchOnEveryThread();

private:
    void UseConfig(int international, bool present = true);
    QTemporaryDir m_root;
    QTemporaryDir m_defaults;
};

// The defaults go to a temporary file before anything is stored, which keeps the tests away from
// the user's real settings.
void NSLanguageTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("defaults.ini"));
    // Each folder's table answers "Hello" with the folder's own name, such as "Hello-de", so a
    // lookup shows which table was read.
    for (const QString& folder : NSLanguage::AllFolders())
        Write(m_root.filePath(folder + ".lproj/Language.strings"),
              QString("\"Hello\" = \"Hello-%1\";\n").arg(folder).toUtf8());
    Bundle::SetResourceRoot(m_root.path());
}

// Removes the stored code and drops the instance, so that the next shareInstance() starts from
// what the test has set up. The international edition is the default; a test that needs another
// one calls UseConfig() again.
void NSLanguageTest::init() {
    NSUserDefaults::standardUserDefaults().removeObjectForKey("Language_Key");
    NSLanguage::ResetShareInstance();
    UseConfig(1);
}

// The old list is removed first, so that present = false leaves no file at all instead of the one
// init() wrote.
void NSLanguageTest::UseConfig(int international, bool present) {
    QFile::remove(m_root.filePath("Configuration.plist"));
    if (present) Write(m_root.filePath("Configuration.plist"), ConfigPlist(international));
}

void NSLanguageTest::resolvesTheSystemLanguage_data() {
    QTest::addColumn<QString>("tag");
    // The codes below carry LL because a row's value must have exactly the type of its column.
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("direction");
    QTest::newRow("Simplified Chinese") << "zh-Hans-CN" << 1LL << "zh-Hans" << 0;
    // Code and folder are separate results: Taiwan keeps its own code 12 but reads the "en" table.
    QTest::newRow("Taiwan shows English") << "zh-Hant-TW" << 12LL << "en" << 0;
    QTest::newRow("Hong Kong") << "zh-Hant-HK" << 2LL << "zh-HK" << 0;
    QTest::newRow("Macau") << "zh-Hant-MO" << 2LL << "zh-HK" << 0;
    QTest::newRow("zh-Hans-US matches no later entry") << "zh-Hans-US" << 0LL << "en" << 0;
    QTest::newRow("Austria speaks German") << "de-AT" << 5LL << "de" << 0;
    QTest::newRow("British English") << "en-GB" << 0LL << "en" << 0;
    QTest::newRow("Brazil gets Portugal's folder") << "pt-BR" << 8LL << "pt-PT" << 0;
    QTest::newRow("Arabic runs right to left") << "ar-EG" << 7LL << "ar" << 1;
    QTest::newRow("Hebrew runs right to left") << "he-IL" << 17LL << "he" << 1;
    // Only the last part is dropped, which leaves "ja-Jpan" and not "ja"; nothing matches it, so
    // the result is code 0 and "en".
    QTest::newRow("three parts keep two") << "ja-Jpan-JP" << 0LL << "en" << 0;
    QTest::newRow("unknown language") << "sw-KE" << 0LL << "en" << 0;
    QTest::newRow("case matters") << "DE" << 0LL << "en" << 0;
}

void NSLanguageTest::resolvesTheSystemLanguage() {
    QFETCH(QString, tag);
    QFETCH(qint64, code);
    QFETCH(QString, folder);
    QFETCH(int, direction);
    // A resolver that went on to the second entry would give French for the unknown tags, where
    // the rows expect code 0.
    NSLanguage::SetPreferredLanguages(QStringList{tag, "fr-FR"});  // only the first entry counts
    NSLanguage& language = NSLanguage::shareInstance();  // international edition, nothing stored
    QCOMPARE(language.SysLanguage(), code);
    language.setLanguage(NSLanguage::kFollowSystem);
    NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
    QCOMPARE(d.stringForKey("AppLanguage"), folder);
    // Following the system is stored as a value of its own, not as the resolved code, while
    // UseLanguage() below still reports the resolved one.
    QCOMPARE(d.stringForKey("Language_Key"), QString("10001"));
    QCOMPARE(language.UseLanguage(), code);
    QCOMPARE(language.Direction(), direction);
    QCOMPARE(language.lproj(), QDir::cleanPath(m_root.filePath(folder + ".lproj")));
    QCOMPARE(Localized("Hello"), "Hello-" + folder);
}

void NSLanguageTest::editionDecidesTheStartingLanguage_data() {
    QTest::addColumn<bool>("plistPresent");
    QTest::addColumn<int>("international");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("language");
    QTest::addColumn<QString>("folder");
    QTest::newRow("international, stored German") << true << 1 << "5" << 5LL << "de";
    // With nothing stored the system language decides: "fr-CA", set in the test, gives code 10.
    QTest::newRow("international, nothing stored") << true << 1 << "" << 10LL << "fr";
    // Text that is not a number counts as code 0, English, and not as nothing stored, which would
    // give French.
    QTest::newRow("international, not a number") << true << 1 << "abc" << 0LL << "en";
    QTest::newRow("Chinese edition ignores the stored code") << true << 0 << "5" << 1LL << "zh-Hans";
    // A missing list acts like International = 0, so the stored 5 is ignored here too.
    QTest::newRow("no property list") << false << 1 << "5" << 1LL << "zh-Hans";
}

void NSLanguageTest::editionDecidesTheStartingLanguage() {
    QFETCH(bool, plistPresent);
    QFETCH(int, international);
    QFETCH(QString, stored);
    QFETCH(qint64, language);
    QFETCH(QString, folder);
    UseConfig(international, plistPresent);
    NSLanguage::SetPreferredLanguages(QStringList{"fr-CA"});
    // An empty column means that no code is stored at all; init() has already removed the key.
    if (!stored.isEmpty()) NSUserDefaults::standardUserDefaults().setString("Language_Key", stored);
    // The edition, the language list and the stored code must all be in place before this call,
    // which creates the instance anew after init().
    NSLanguage& l = NSLanguage::shareInstance();
    QCOMPARE(l.International(), plistPresent ? international : 0);
    QCOMPARE(l.Language(), language);
    QCOMPARE(NSUserDefaults::standardUserDefaults().stringForKey("AppLanguage"), folder);
}

void NSLanguageTest::storedCodeOutsideTheTableFollowsTheSystemFolder() {
    NSLanguage::SetPreferredLanguages(QStringList{"ar-SA"});
    NSLanguage& l = NSLanguage::shareInstance();
    // 99 has no entry, so the folder comes from the system's Arabic, yet the code stays 99 and the
    // direction stays 0: direction follows the code, not the folder.
    l.setLanguage(99);
    QCOMPARE(NSUserDefaults::standardUserDefaults().stringForKey("AppLanguage"), QString("ar"));
    QCOMPARE(l.UseLanguage(), 99);
    QCOMPARE(l.Direction(), 0);
    l.setLanguage(17);
    QCOMPARE(l.Direction(), 1);
}

void NSLanguageTest::lookupsFollowASwitchOnEveryThread() {
    NSLanguage::SetPreferredLanguages(QStringList{"en-US"});
    NSLanguage& l = NSLanguage::shareInstance();
    l.setLanguage(0);
    QCOMPARE(QString::fromStdString(LocalizedText("Hello")), QString("Hello-en"));
    // A key without a text comes back as itself.
    QCOMPARE(Localized("No such key"), QString("No such key"));

    // A save thread looks texts up while the user switches languages: every answer is a whole
    // text of one of the two tables.
    std::atomic<bool> stop{false};
    // The reader thread only counts wrong answers; the comparison is made on the test's thread
    // after the join.
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const std::string t = LocalizedText("Hello");
            if (t != "Hello-en" && t != "Hello-ar") ++bad;
        }
    });
    // Even rounds choose English and odd ones Arabic. The last round, 199, is odd, which is why
    // the final lookup expects "Hello-ar".
    for (int i = 0; i < 200; ++i) l.setLanguage(i % 2 ? 7 : 0);
    stop = true;
    // The thread uses stop and bad by reference, so it must end before they go out of scope.
    reader.join();
    QCOMPARE(bad.load(), 0);
    QCOMPARE(QString::fromStdString(LocalizedText("Hello")), QString("Hello-ar"));
}

RECORY_QTEST_MAIN(NSLanguageTest)
#include "NSLanguage_test.moc"
