// AppMenus: the program's shared menus: the application menu (About, update check, feedback,
// privacy, advanced settings, Quit), the language menu (follow the system and the 23 languages)
// and the help menu (help, and a submenu that opens the log, backup and system backup folders and
// explains folder access). The menus and their items exist once; every main window carries them
// in a menu bar of its own. The application delegate sets titles, ticks and visibility and
// answers the items. Owned by the application delegate; main thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <array>
#include <memory>

class AppMenus : public QObject {
    Q_OBJECT
public:
    struct LanguageItem {
        const char* outlet;  // the item's name, e.g. "MenuHK"
        qint64 code;
        const char* title;  // fixed, in the language itself
    };
    // MenuSys first, then the 23 languages in menu order.
    static const std::array<LanguageItem, 24>& LanguageItems();

    AppMenus();
    ~AppMenus() override;

    // A new menu bar over the shared menus, for one window (which takes it).
    QMenuBar* MakeMenuBar() const;

    // The item of a language code (MenuSys for 10001), or null.
    QAction* LanguageAction(qint64 code) const;
    QAction* MenuSys() const { return LanguageAction(10001); }
    const std::array<QAction*, 24>& LanguageActions() const { return m_languageActions; }

    QAction* LanguageMenu() const { return m_languageMenu->menuAction(); }
    QAction* AppMenu() const { return m_appMenu->menuAction(); }
    QAction* HelpBarMenu() const { return m_helpMenu->menuAction(); }
    QMenu* MainHelpMenu() const { return m_mainHelpMenu.get(); }
    QAction* AboutMenu() const { return m_about; }
    QAction* FeedbackMenu() const { return m_feedback; }
    QAction* CheckUpdateMenu() const { return m_checkUpdate; }
    QAction* OutAppMenu() const { return m_outApp; }
    QAction* AdvancedSettingsMenu() const { return m_advancedSettings; }
    QAction* PrivacyMenu() const { return m_privacy; }
    QAction* Help() const { return m_help; }
    QAction* OpenLogPathMenu() const { return m_openLogPath; }
    QAction* OpenBackupPathMenu() const { return m_openBackupPath; }
    QAction* OpeniTunesPathMenu() const { return m_openiTunesPath; }
    QAction* FullDiskAccessMenu() const { return m_fullDiskAccess; }

    // Menus and bars read right to left for Arabic and Hebrew.
    void SetRightToLeft(bool rightToLeft);

private:
    std::unique_ptr<QMenu> m_appMenu;
    std::unique_ptr<QMenu> m_languageMenu;
    std::unique_ptr<QMenu> m_helpMenu;
    std::unique_ptr<QMenu> m_mainHelpMenu;
    std::array<QAction*, 24> m_languageActions{};
    QAction* m_about = nullptr;
    QAction* m_checkUpdate = nullptr;
    QAction* m_feedback = nullptr;
    QAction* m_privacy = nullptr;
    QAction* m_advancedSettings = nullptr;
    QAction* m_outApp = nullptr;
    QAction* m_help = nullptr;
    QAction* m_openLogPath = nullptr;
    QAction* m_openBackupPath = nullptr;
    QAction* m_openiTunesPath = nullptr;
    QAction* m_fullDiskAccess = nullptr;
};
