// The language tables against the code: every key the sources look up has an English and a
// Simplified Chinese text (and an Arabic and a Hebrew one, so right to left is real), every
// table of the 23 folders parses, holds no key unknown to English, and keeps the placeholders of
// the English text in every translated format.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <map>

#include "NSLanguage.h"
#include "QtTestMain.h"
#include "StringsTable.h"

namespace {
const QString kSource = QStringLiteral(RECORY_SOURCE_DIR);

// Every literal key handed to Localized(...) or LocalizedText(...) in the program's sources,
// with the file that looks it up.
std::map<QString, QString> KeysInSources() {
    static const QRegularExpression call(
        QStringLiteral("\\bLocalized(?:Text)?\\(\\s*(?:QStringLiteral\\(\\s*)?\"((?:[^\"\\\\]|\\\\.)*)\""));
    std::map<QString, QString> keys;
    for (const char* folder : {"engine", "parsers", "voice", "platform", "appcore", "toolkit", "app", "sources", "results", "services"}) {
        QDirIterator it(kSource + u'/' + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                QString key = m.next().captured(1);
                key.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\n"), QLatin1String("\n"));
                key.replace(QLatin1String("\\\\"), QLatin1String("\\"));
                keys.emplace(key, path.mid(kSource.size() + 1));
            }
        }
    }
    return keys;
}

QStringList Placeholders(const QString& format) {
    static const QRegularExpression placeholder(
        QStringLiteral("%(?:%|(\\d+\\$)?[-+ #0]*\\d*(?:\\.\\d+)?(?:hh|h|ll|l|q|z)?[@dDiuUxXoOfeEgGcCsSp])"));
    QStringList found;
    for (auto m = placeholder.globalMatch(format); m.hasNext();) {
        const QString p = m.next().captured(0);
        if (p != QLatin1String("%%")) found.push_back(p);
    }
    found.sort();
    return found;
}

StringsTable Load(const QString& folder) {
    StringsTable::Error error;
    auto table = StringsTable::FromFile(kSource + "/resources/" + folder + ".lproj/Language.strings", &error);
    if (!table) qFatal("%s.lproj: line %d: %s", qPrintable(folder), error.line, qPrintable(error.message));
    return *table;
}
}  // namespace

class LanguageKeysTest : public QObject {
    Q_OBJECT
private slots:
    void everyLookedUpKeyHasItsTexts();
    void translationsKeepTheEnglishPlaceholders();
};

void LanguageKeysTest::everyLookedUpKeyHasItsTexts() {
    const auto keys = KeysInSources();
    QVERIFY2(keys.size() >= 2, "the scan found no lookups; is the source folder right?");
    QStringList missing;
    for (const QString& folder : NSLanguage::AllFolders()) {
        const StringsTable table = Load(folder);
        for (const auto& [key, file] : keys)
            if (!table.contains(key)) missing << folder + ": \"" + key + "\" (looked up in " + file + ")";
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QString::number(missing.size()) + " texts missing:\n" + missing.join(u'\n')));
}

void LanguageKeysTest::translationsKeepTheEnglishPlaceholders() {
    const StringsTable english = Load("en");
    const QStringList folders = NSLanguage::AllFolders();
    QCOMPARE(folders.size(), 23);
    for (const QString& folder : folders) {
        const StringsTable table = Load(folder);
        for (const QString& key : table.keys()) {
            QVERIFY2(english.contains(key), qPrintable(folder + ": key unknown to English: " + key));
            QCOMPARE(Placeholders(table.value(key)), Placeholders(english.value(key)));
        }
    }
}

RECORY_QTEST_GUILESS_MAIN(LanguageKeysTest)
#include "LanguageKeys_test.moc"
