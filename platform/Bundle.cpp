/*
 * Turns resource names into full paths below one root folder. The root is chosen at the first
 * request and kept behind a mutex; a lookup joins folder, name and type, cleans the path, and
 * returns it only if it exists.
 */
#include "Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
QString g_root;

QString DefaultRoot() {
    const QString fromEnv = qEnvironmentVariable("RECORY_RESOURCES");
    if (!fromEnv.isEmpty()) return fromEnv;
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/recory");
        if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
    }
    return QStringLiteral(RECORY_BUILD_RESOURCES);
}
}  // namespace

QString Bundle::ResourceRoot() {
    QMutexLocker lock(&g_mutex);
    // Empty means not chosen yet, so setting an empty root makes the next call choose again.
    if (g_root.isEmpty()) g_root = DefaultRoot();
    return g_root;
}

void Bundle::SetResourceRoot(const QString& root) {
    QMutexLocker lock(&g_mutex);
    g_root = root;
}

QString Bundle::pathForResource(const QString& name, const QString& type) {
    return pathForResource(name, type, QString());
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& directory) {
    if (name.isEmpty()) return {};
    const QString root = QDir::cleanPath(ResourceRoot());
    QString relative = directory.isEmpty() ? name : directory + u'/' + name;
    if (!type.isEmpty()) relative += u'.' + type;
    const QString path = QDir::cleanPath(root + u'/' + relative);
    // The slash matters: with root /a/res, "../res2/x" becomes /a/res2/x, which begins with /a/res
    // but not with /a/res/.
    if (!path.startsWith(root + u'/')) return {};  // "../" and absolute names stay out
    return QFileInfo::exists(path) ? path : QString();
}
