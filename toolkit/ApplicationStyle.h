// ApplicationStyle: a fresh copy of the style the application draws with, looked up under its own
// proxies, for a proxy style of ours to draw on (a proxy owns its base), and the one shared
// instance of such a proxy, owned by the application object. Main thread only.
#pragma once

#include <QApplication>
#include <QPointer>

class QStyle;

namespace ApplicationStyle {
// A new style of the application style's kind; null when it cannot be made. The caller owns it.
QStyle* Copy();

// The one proxy style of type Proxy (made from Copy()), shared by every widget given it.
template <class Proxy>
Proxy* Shared() {
    static QPointer<Proxy> shared;
    if (!shared) {
        shared = new Proxy(Copy());
        shared->setParent(qApp);
    }
    return shared;
}
}  // namespace ApplicationStyle
