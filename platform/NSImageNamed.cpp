/*
 * Loads a named picture from the bundle's images folder and keeps it for later calls. On a dense
 * screen the @2x file is tried first; the plain one serves when that is absent or fails to load.
 */
#include "NSImageNamed.h"

#include <QGuiApplication>
#include <QHash>

#include "Bundle.h"

QPixmap NSImageNamed(const QString& name) {
    static QHash<QString, QPixmap> cache;
    const QString root = Bundle::ResourceRoot();
    const QString cacheKey = root + u'\n' + name;
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd()) return *it;

    QPixmap image;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    if (ratio > 1.0) {
        const QString hiRes = Bundle::pathForResource(name + QStringLiteral("@2x"), QStringLiteral("png"),
                                                      QStringLiteral("images"));
        if (!hiRes.isEmpty() && image.load(hiRes)) image.setDevicePixelRatio(2.0);
    }
    if (image.isNull()) {
        const QString path = Bundle::pathForResource(name, QStringLiteral("png"), QStringLiteral("images"));
        if (!path.isEmpty()) image.load(path);
    }
    // A failed load is not kept, so the next call looks for the file again.
    if (!image.isNull()) cache.insert(cacheKey, image);
    return image;
}
