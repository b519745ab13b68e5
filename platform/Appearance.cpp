/*
 * Works out whether the interface is drawn light or dark and tells the widgets when that may have
 * changed. The application's name is worked out afresh on each call: forced name, then stored
 * setting, then palette. A property on the widget or an ancestor comes before all three. The
 * shared instance filters the application's events, so a palette or theme change ends in Notify,
 * as a newly forced name does.
 */
#include "Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

#include "NSUserDefaults.h"

namespace {
constexpr const char* kSettingKey = "AppearanceName";
constexpr const char* kWidgetProperty = "NSAppearanceName";
}  // namespace

Appearance& Appearance::shared() {
    static Appearance* instance = [] {
        auto* a = new Appearance();  // lives as a child of the application object
        if (qApp) a->setParent(qApp);
        return a;
    }();
    return *instance;
}

Appearance::Appearance() {
    if (qApp) qApp->installEventFilter(this);
    m_last = name();
}

QString Appearance::name() const {
    if (!m_forced.isEmpty()) return m_forced;
    const QString setting = NSUserDefaults::standardUserDefaults().stringForKey(kSettingKey);
    if (setting.compare(QStringLiteral("dark"), Qt::CaseInsensitive) == 0) return kDarkAqua;
    if (setting.compare(QStringLiteral("light"), Qt::CaseInsensitive) == 0) return kAqua;
    if (!setting.isEmpty() && setting.startsWith(QStringLiteral("NSAppearanceName"))) return setting;
    // Lightness runs from 0 to 255, so a window colour of 127 counts as dark and one of 128 as
    // light.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? kDarkAqua : kAqua;
}

QString Appearance::EffectiveName(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant own = w->property(kWidgetProperty);
        if (own.isValid() && !own.toString().isEmpty()) return own.toString();
    }
    return shared().name();
}

void Appearance::SetForcedName(const QString& name) {
    m_forced = name;
    Notify();
}

void Appearance::Notify() {
    const QString now = name();
    const bool differs = now != m_last;
    // Stored before the signal goes out, so a slot that leads back into Notify compares with the
    // new name.
    m_last = now;
    // Views choose their colours when they draw: a repaint is all they need.
    for (QWidget* w : QApplication::allWidgets()) w->update();
    if (differs) emit changed(now);
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
        Notify();
    }
    return QObject::eventFilter(watched, event);
}
