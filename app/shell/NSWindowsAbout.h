// NSWindowsAbout: the About window: a coloured band with the logo and the program's name, the
// version, a button that shows and opens the maker's web address, and a company line. Only its
// close button is shown. One shared instance for the whole process, re-texted on every change
// of language once its window is loaded. Main thread only.
#pragma once

#include <QLabel>

#include "NSButton.h"
#include "NSViewColor.h"
#include "SharedInstance.h"
#include "ShellWindowController.h"

class NSWindowsAbout : public ShellWindowController, public SharedInstance<NSWindowsAbout> {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 300;

    void Show() { showWindow(); }
    void UpdateLanguage();
    void OfficialButtonEvent();
    // Width of the text in the system font of that size (at most 360); 0 for no text.
    static float widthForString(const QString& text, float fontSize);

    QLabel* ShowVersion() const { return m_showVersion; }
    NSButton* OfficialButton() const { return m_officialButton; }
    QLabel* AppName() const { return m_appName; }
    QLabel* CompanyTitle() const { return m_companyTitle; }
    QLabel* Logo() const { return m_logo; }
    NSViewColor* InfoView() const { return m_infoView; }

protected:
    void windowDidLoad() override;

private:
    friend class SharedInstance<NSWindowsAbout>;
    NSWindowsAbout() : ShellWindowController("NSWindowsAbout", {kWidth, kHeight}) {}

    QLabel* m_showVersion = nullptr;
    NSButton* m_officialButton = nullptr;
    QLabel* m_appName = nullptr;
    QLabel* m_companyTitle = nullptr;
    QLabel* m_logo = nullptr;
    NSViewColor* m_infoView = nullptr;
};
