// ScreenshotRegistry: the pages the screenshot tool can open, and how a page waits for what it
// shows. A page is a name, a size and a factory that builds the widget after the language and
// appearance are set. Register a page from a *Pages.cpp file of this folder with a file-level
//     static const ScreenshotPage kPage("area.name", {w, h}, [] { return std::make_unique<X>(); });
// Registration happens before main; the tool runs on the main thread only.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QSize>
#include <QString>
#include <QThread>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

struct ScreenshotPageInfo {
    QSize size;
    std::function<std::unique_ptr<QWidget>()> make;
};

class ScreenshotRegistry {
public:
    static std::map<QString, ScreenshotPageInfo>& Pages();
};

struct ScreenshotPage {
    ScreenshotPage(const char* name, QSize size, std::function<std::unique_ptr<QWidget>()> make) {
        ScreenshotRegistry::Pages()[QString::fromUtf8(name)] = {size, std::move(make)};
    }
};

// Lets the program run (its events and timers, the answers of its workers and helpers) until
// `done` answers true. There is no clock here: what a page waits for ends by the program's own
// limits (a picture's helper, a player's watchdog, a scan's budget), and whoever runs the tool
// bounds the whole run.
template <class Done>
void RunUntil(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
}

// Lets a window just shown lay itself out: the events posted to it, and those they post.
inline void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A window stays with its controller: the page is a picture of it, taken once it has been shown
// and laid out; the window is hidden again. The picture keeps the window's own size, so a page
// is never cut or padded to the size it was registered with.
inline std::unique_ptr<QWidget> PictureOf(QWidget* window) {
    window->show();
    Settle();
    auto picture = std::make_unique<QLabel>();
    const QPixmap shot = window->grab();
    picture->setPixmap(shot);
    picture->setFixedSize(shot.deviceIndependentSize().toSize());
    window->hide();
    return picture;
}
