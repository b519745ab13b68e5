#include "QtTranslations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
QPointer<QTranslator> g_installed;  // owned by the application object
}  // namespace

namespace QtTranslations {

QString CatalogueName(const QString& folder) {
    // Qt names its catalogues by language and region; two of our folders name a script instead.
    if (folder == u"zh-Hans") return QStringLiteral("zh_CN");
    if (folder == u"zh-HK") return QStringLiteral("zh_TW");
    return QString(folder).replace(u'-', u'_');
}

bool Use(const QString& folder) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed);
        delete g_installed.data();
    }
    // The interface mirrors its own frames for right-to-left languages; a catalogue of such a
    // language must not turn the whole application round as well (Qt does so only while the
    // application's direction is left to its choice).
    if (qobject_cast<QGuiApplication*>(app)) QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_") + CatalogueName(folder), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(app);
    g_installed = translator.release();
    return QCoreApplication::installTranslator(g_installed);
}

}  // namespace QtTranslations
