/*
 * Builds one set of menus and lets several windows show it. The constructor creates the actions,
 * mostly without text, and keeps plain pointers to them; the QMenu objects held by unique_ptr own
 * them. Language items are found by the code stored in their data, not by position. MakeMenuBar
 * puts the same menus into a new bar, so a title, tick or visibility set once shows in every
 * window.
 */
#include "AppMenus.h"

#include <QActionGroup>

#include "ShellTexts.h"

// The system entry must stay first, since the constructor puts a separator after index 0. The
// codes are neither in order nor without gaps (11 is followed by 13), so an index must not be used
// as a code.
const std::array<AppMenus::LanguageItem, 24>& AppMenus::LanguageItems() {
    static const std::array<LanguageItem, 24> items{{
        {"MenuSys", 10001, "System"},
        {"MenuHK", 2, "繁體中文"},
        {"MenuCN", 1, "简体中文"},
        {"MenuGB", 0, "English"},
        {"MenuJP", 3, "日本語"},
        {"MenuKR", 4, "한국어"},
        {"MenuDE", 5, "Deutsch"},
        {"MenuRU", 6, "Русский"},
        {"MenuEG", 7, "العربية"},
        {"MenuPT", 8, "Português"},
        {"MenuES", 9, "Español"},
        {"MenuFR", 10, "Français"},
        {"MenuID", 11, "Bahasa Indonesia"},
        {"MenuEL", 13, "Ελληνικά"},
        {"MenuCS", 14, "Čeština"},
        {"MenuDA", 15, "Dansk"},
        {"MenuHU", 16, "Magyar"},
        {"MenuHE", 17, "עברית"},
        {"MenuIT", 18, "Italiano"},
        {"MenuRO", 19, "Română"},
        {"MenuNL", 20, "Nederlands"},
        {"MenuPL", 21, "Polski"},
        {"MenuSV", 22, "Svenska"},
        {"MenuTR", 23, "Türkçe"},
    }};
    return items;
}

namespace {
// The menu owns the new action, so the returned pointer is valid only as long as the menu.
QAction* Item(QMenu* menu, const char* outlet) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(outlet));
    return action;
}
}  // namespace

AppMenus::AppMenus()
    : m_appMenu(std::make_unique<QMenu>()),
      m_languageMenu(std::make_unique<QMenu>()),
      m_helpMenu(std::make_unique<QMenu>()),
      m_mainHelpMenu(std::make_unique<QMenu>()) {
    m_appMenu->setTitle(ShellTexts::BundleName());
    m_about = Item(m_appMenu.get(), "AboutMenu");
    m_appMenu->addSeparator();
    m_checkUpdate = Item(m_appMenu.get(), "CheckUpdateMenu");
    m_feedback = Item(m_appMenu.get(), "FeedbackMenu");
    m_privacy = Item(m_appMenu.get(), "PrivacyMenu");
    m_advancedSettings = Item(m_appMenu.get(), "AdvancedSettingsMenu");
    m_appMenu->addSeparator();
    m_outApp = Item(m_appMenu.get(), "OutAppMenu");
    m_outApp->setShortcut(QKeySequence::Quit);
    // Application-wide, so the shortcut works from whichever window is active.
    m_outApp->setShortcutContext(Qt::ApplicationShortcut);
    m_outApp->setMenuRole(QAction::QuitRole);

    m_languageMenu->menuAction()->setObjectName(QStringLiteral("LanguageMenu"));
    auto* group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);  // the ticks are set by hand
    const auto& items = LanguageItems();
    for (size_t i = 0; i < items.size(); ++i) {
        QAction* action = Item(m_languageMenu.get(), items[i].outlet);
        action->setText(QString::fromUtf8(items[i].title));
        action->setCheckable(true);
        // LanguageAction and the delegate's click handler read the code back from here.
        action->setData(items[i].code);
        group->addAction(action);
        m_languageActions[i] = action;
        if (i == 0) m_languageMenu->addSeparator();
    }

    m_helpMenu->menuAction()->setObjectName(QStringLiteral("HelpBarMenu"));
    m_help = Item(m_helpMenu.get(), "Help");
    m_mainHelpMenu->menuAction()->setObjectName(QStringLiteral("MainHelpMenu"));
    // addMenu does not take ownership; the submenu still belongs to its unique_ptr.
    m_helpMenu->addMenu(m_mainHelpMenu.get());
    m_openLogPath = Item(m_mainHelpMenu.get(), "OpenLogPathMenu");
    m_openBackupPath = Item(m_mainHelpMenu.get(), "OpenBackupPathMenu");
    m_openiTunesPath = Item(m_mainHelpMenu.get(), "OpeniTunesPathMenu");
    m_fullDiskAccess = Item(m_mainHelpMenu.get(), "FullDiskAccessMenu");
}

AppMenus::~AppMenus() = default;

QMenuBar* AppMenus::MakeMenuBar() const {
    auto* bar = new QMenuBar();  // taken by the window it is given to
    // Keeps the bar inside its window instead of a menu bar of the desktop.
    bar->setNativeMenuBar(false);
    bar->addMenu(m_appMenu.get());
    bar->addMenu(m_languageMenu.get());
    bar->addMenu(m_helpMenu.get());
    return bar;
}

// Codes are unique in the table, so the first match is the only one; an unlisted code gives null,
// which callers must test.
QAction* AppMenus::LanguageAction(qint64 code) const {
    for (QAction* action : m_languageActions)
        if (action->data().toLongLong() == code) return action;
    return nullptr;
}

void AppMenus::SetRightToLeft(bool rightToLeft) {
    // The direction is set on each menu, the submenu included; the bars made earlier are not
    // touched.
    const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    for (QMenu* menu : {m_appMenu.get(), m_languageMenu.get(), m_helpMenu.get(), m_mainHelpMenu.get()})
        menu->setLayoutDirection(direction);
}
