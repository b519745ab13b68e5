// NSLanguage: which language the interface shows. Holds the language setting (Language, 10001 =
// follow the system), the code in use (UseLanguage), the localisation folder, the writing direction
// (Direction 1 for Arabic and Hebrew) and the edition flag (International), and looks texts up by
// key in the folder's strings table "Language". The singleton lives on the main thread; Localized()
// may be called from any thread: it reads an immutable table that a language switch replaces
// atomically. The engine's text lookup is routed here.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "SharedInstance.h"

class NSLanguage : public SharedInstance<NSLanguage> {
public:
    static constexpr qint64 kFollowSystem = 10001;
    static constexpr qint64 kEnglish = 0;
    static constexpr qint64 kSimplifiedChinese = 1;
    static constexpr qint64 kTaiwan = 12;

    // Where the system's preferred languages come from (tests give a list; nullopt restores the
    // system's, built from the system locale as language-script-region tags).
    static void SetPreferredLanguages(std::optional<QStringList> languages);
    static QStringList PreferredLanguages();
    // The language code for a system's first preferred-language tag.
    static qint64 CodeForPreferredTag(const QString& tag);
    // The folder name of a code with a folder of its own; empty for 12, 10001 and unknown codes.
    static QString FolderForCode(qint64 code);
    // The 23 folder names, in code order.
    static QStringList AllFolders();
    // The code of a folder name; -1 for a name that is none of them.
    static qint64 CodeForFolder(const QString& folder);

    qint64 SysLanguage() const;
    void setLanguage(qint64 code);
    qint64 Language() const { return m_language; }
    qint64 UseLanguage() const;
    int Direction() const;
    int International() const { return m_international; }
    // Full path of the chosen localisation folder; empty when the bundle has none.
    QString lproj() const { return m_lproj; }

    // The text of a key in the language in use; the key itself when missing. Any thread.
    static QString Localized(const QString& key);

private:
    friend class SharedInstance<NSLanguage>;
    NSLanguage();

    qint64 m_language = kSimplifiedChinese;
    int m_international = 0;
    QString m_lproj;
};

// Shorthand used by every window and page for its visible texts.
inline QString Localized(const QString& key) { return NSLanguage::Localized(key); }
