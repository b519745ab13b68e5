// ScreenshotRegistry: the pages the screenshot tool can open. A page is a name, a size and a
// factory that builds the widget after the language and appearance are set. Register a page
// from a *Pages.cpp file of this folder with a file-level
//     static const ScreenshotPage kPage("area.name", {w, h}, [] { return std::make_unique<X>(); });
// Registration happens before main; the tool runs on the main thread only.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QSize>
#include <QString>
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

// A window stays with its controller: the page is a picture of it, taken once it has been shown
// and laid out; the window is hidden again. The picture keeps the window's own size, so a page
// is never cut or padded to the size it was registered with.
inline std::unique_ptr<QWidget> PictureOf(QWidget* window) {
    window->show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    auto picture = std::make_unique<QLabel>();
    const QPixmap shot = window->grab();
    picture->setPixmap(shot);
    picture->setFixedSize(shot.deviceIndependentSize().toSize());
    window->hide();
    return picture;
}
