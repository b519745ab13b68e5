// ShellWindowController: base of the window controllers whose window is a ShellWindow
// (frameless, with the program's own window buttons). Makes the window with its fixed size,
// names it after the controller's class, and re-places the window buttons after every change of
// size. Main thread only.
#pragma once

#include <QSize>

#include "ShellWindow.h"
#include "WindowController.h"

class ShellWindowController : public WindowController {
    Q_OBJECT
public:
    ShellWindow* Window() { return static_cast<ShellWindow*>(window()); }
    // The window buttons by the rule, for the current language.
    void UpdateWindowsBt() {
        if (isWindowLoaded()) Window()->UpdateWindowsBt();
    }

protected:
    ShellWindowController(const char* className, QSize size, QObject* parent = nullptr)
        : WindowController(parent), m_className(className), m_size(size) {}

    std::unique_ptr<QWidget> loadWindow() override {
        auto window = std::make_unique<ShellWindow>();
        window->setObjectName(QString::fromLatin1(m_className));
        window->setFixedSize(m_size);
        return window;
    }

private:
    const char* m_className;
    QSize m_size;
};
