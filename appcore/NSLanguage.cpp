/*
 * Decides the interface language and serves its texts. The constructor takes the setting from the
 * bundle's configuration, the stored choice or the system's tag and hands it to setLanguage, which
 * resolves a folder, records code and folder in the user defaults, loads that folder's strings
 * table and publishes it in a global pointer. Localized reads only that pointer, so it needs no
 * instance but returns bare keys until setLanguage has run. One mutex guards the pointer and the
 * preferred-language override.
 */
#include "NSLanguage.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <memory>

#include "Bundle.h"
#include "LocalizedText.h"
#include "NSUserDefaults.h"
#include "PropertyList.h"
#include "QtTranslations.h"
#include "StringsTable.h"

namespace {

struct LanguageEntry {
    qint64 code;
    const char* folder;
    std::array<const char*, 3> tags;  // system tags compared with the normalised first tag
};

// Codes 3 to 23 are matched in this order; 0, 1, 2 and 12 have rules of their own.
constexpr LanguageEntry kLanguages[] = {
    {0, "en", {}},
    {1, "zh-Hans", {}},
    {2, "zh-HK", {}},
    {3, "ja", {"ja", "jpn", "ja-CN"}},
    {4, "ko", {"ko", "ko-KR", "ko-CN"}},
    {5, "de", {"de", "de-DE"}},
    {6, "ru", {"ru"}},
    {7, "ar", {"ar", "ar-CN"}},
    {8, "pt-PT", {"pt", "Portugal", "pt-PT"}},
    {9, "es", {"es"}},
    {10, "fr", {"fr"}},
    {11, "id", {"id"}},
    {13, "el", {"el"}},
    {14, "cs", {"cs"}},
    {15, "da", {"da"}},
    {16, "hu", {"hu"}},
    {17, "he", {"he", "he-CN"}},
    {18, "it", {"it"}},
    {19, "ro", {"ro"}},
    {20, "nl", {"nl"}},
    {21, "pl", {"pl"}},
    {22, "sv", {"sv"}},
    {23, "tr", {"tr"}},
};

QMutex g_mutex;
std::shared_ptr<const StringsTable> g_table;  // replaced whole at every language switch
std::optional<QStringList> g_preferred;

// 7 and 17 are the table's ar and he; another right-to-left folder would have to be added here
// too.
bool IsRightToLeft(qint64 code) { return code == 7 || code == 17; }

// The system locale as the tag the design's preferred-language list holds: "zh-Hans-CN" for
// Chinese (script kept), "de-AT" for other languages.
QString SystemTag() {
    const QLocale locale = QLocale::system();
    const QString language = QLocale::languageToCode(locale.language());
    const QString territory = QLocale::territoryToCode(locale.territory());
    QString tag = language;
    if (locale.language() == QLocale::Chinese) tag += u'-' + QLocale::scriptToCode(locale.script());
    if (!territory.isEmpty()) tag += u'-' + territory;
    return tag;
}

}  // namespace

// Takes effect at the next SysLanguage call; the folder and table already loaded stay as they are.
// An empty list counts as given and makes SysLanguage return 0.
void NSLanguage::SetPreferredLanguages(std::optional<QStringList> languages) {
    QMutexLocker lock(&g_mutex);
    g_preferred = std::move(languages);
}

QStringList NSLanguage::PreferredLanguages() {
    {
        QMutexLocker lock(&g_mutex);
        if (g_preferred) return *g_preferred;
    }
    return {SystemTag()};
}

qint64 NSLanguage::CodeForPreferredTag(const QString& tag) {
    if (tag == u"zh" || tag == u"zh-Hans" || tag == u"zh-Hans-CN") return 1;
    if (tag == u"zh-Hant-TW") return 12;
    if (tag == u"zh-Hant-HK" || tag == u"zh-Hant-MO") return 2;
    const QStringList parts = tag.split(u'-');
    // A tag of one or two parts keeps only the first, a longer one keeps two: pt-BR becomes pt and
    // gives 8, while en-US becomes en, matches no entry and gives 0.
    const QString normalised = parts.size() < 3 ? parts.front() : parts[0] + u'-' + parts[1];
    for (const LanguageEntry& e : kLanguages) {
        if (e.code < 3) continue;
        for (const char* t : e.tags)
            if (t && normalised == QLatin1String(t)) return e.code;
    }
    return 0;
}

QString NSLanguage::FolderForCode(qint64 code) {
    for (const LanguageEntry& e : kLanguages)
        if (e.code == code) return QString::fromLatin1(e.folder);
    return {};
}

QStringList NSLanguage::AllFolders() {
    QStringList folders;
    for (const LanguageEntry& e : kLanguages) folders.push_back(QString::fromLatin1(e.folder));
    return folders;
}

qint64 NSLanguage::CodeForFolder(const QString& folder) {
    for (const LanguageEntry& e : kLanguages)
        if (folder == QLatin1String(e.folder)) return e.code;
    return -1;
}

NSLanguage::NSLanguage() {
    const auto config = PropertyList::ReadDictionary(Bundle::pathForResource("Configuration", "plist"));
    // Without the International entry, or with 0 in it, this value stands and a stored choice is
    // ignored.
    qint64 setting = kSimplifiedChinese;
    if (config && config->contains(QStringLiteral("International"))) {
        m_international = int(NSUserDefaults::IntegerValue(config->value(QStringLiteral("International"))));
        if (m_international != 0) {
            const QString stored = NSUserDefaults::standardUserDefaults().stringForKey("Language_Key");
            // When nothing is stored the system's code is used, and setLanguage then stores it as
            // a number, so later launches read that number instead of asking the system.
            setting = stored.isEmpty() ? SysLanguage() : NSUserDefaults::IntegerValue(stored);
        }
    }
    setLanguage(setting);
    // Engine texts (progress lines, exported headers) come from the same tables.
    SetTextLookup([](std::string_view key) {
        return NSLanguage::Localized(QString::fromUtf8(key.data(), qsizetype(key.size()))).toStdString();
    });
}

qint64 NSLanguage::SysLanguage() const {
    const QStringList preferred = PreferredLanguages();
    return preferred.isEmpty() ? 0 : CodeForPreferredTag(preferred.front());
}

void NSLanguage::setLanguage(qint64 code) {
    m_language = code;
    QString folder = FolderForCode(code);
    if (folder.isEmpty()) {  // 12, 10001 and unknown codes follow the system
        const qint64 system = SysLanguage();
        // On a zh-Hant-TW system both 12 and 10001 resolve to 12, which has no folder, so en is
        // used; on a de-AT system both give de.
        folder = system == kTaiwan ? QStringLiteral("en") : FolderForCode(system);
        if (folder.isEmpty()) folder = QStringLiteral("en");
    }
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString("AppLanguage", folder);
    m_lproj = Bundle::pathForResource(defaults.stringForKey("AppLanguage"), "lproj");
    // The code is stored as given, not as resolved, so 10001 still follows the system at the next
    // start.
    defaults.setString("Language_Key", QString::number(code));
    defaults.synchronize();

    std::shared_ptr<const StringsTable> table;
    // If there is no folder or its file yields no table, the pointer stays null and Localized
    // returns its keys.
    if (!m_lproj.isEmpty()) {
        if (auto parsed = StringsTable::FromFile(m_lproj + QStringLiteral("/Language.strings")))
            table = std::make_shared<const StringsTable>(std::move(*parsed));
    }
    {
        // Parsing is finished before the lock is taken, so readers wait only for a pointer swap.
        QMutexLocker lock(&g_mutex);
        g_table = std::move(table);
    }
    // Qt's own texts (the standard dialogs) follow.
    QtTranslations::Use(folder);
}

qint64 NSLanguage::UseLanguage() const { return m_language == kFollowSystem ? SysLanguage() : m_language; }

int NSLanguage::Direction() const {
    const qint64 code = m_language == kFollowSystem ? SysLanguage() : m_language;
    return IsRightToLeft(code) ? 1 : 0;
}

QString NSLanguage::Localized(const QString& key) {
    std::shared_ptr<const StringsTable> table;
    {
        QMutexLocker lock(&g_mutex);
        // The copied pointer keeps this table alive if a switch replaces g_table during the
        // lookup.
        table = g_table;
    }
    return table ? table->value(key) : key;
}
