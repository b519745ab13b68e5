// DownloadPackageOffer: how the home window and the first-run guide offer the maker's desktop
// recovery product. The window that offers and downloads it belongs to the web services layer,
// which registers it here; while none is registered, the offer is not shown. Main thread only.
#pragma once

#include <QObject>
#include <functional>

class DownloadPackageOffer {
public:
    // Shows the offer for the sender; `closed` runs once after the offer's window closed.
    using Provider = std::function<void(QObject* sender, std::function<void()> closed)>;

    static void SetProvider(Provider provider) { Slot() = std::move(provider); }
    static bool Available() { return bool(Slot()); }
    static void DownloadPackage(QObject* sender, std::function<void()> closed = {}) {
        if (Slot()) Slot()(sender, std::move(closed));
    }

private:
    static Provider& Slot() {
        static Provider provider;
        return provider;
    }
};
