// Appearance: the light or dark look of the interface, named as the design's views expect
// ("NSAppearanceNameAqua" for light, "NSAppearanceNameDarkAqua" for dark). A forced name (user
// setting "AppearanceName" or SetForcedName in tests and tools) wins; otherwise the lightness of the
// application palette decides. Palette and theme changes, and changes of the forced name, repaint
// every widget, so views that choose colours at every draw follow at once. A widget (or one of its
// ancestors) may carry its own name in the property "NSAppearanceName". Main thread only.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class Appearance : public QObject {
    Q_OBJECT
public:
    static inline const QString kAqua = QStringLiteral("NSAppearanceNameAqua");
    static inline const QString kDarkAqua = QStringLiteral("NSAppearanceNameDarkAqua");

    static Appearance& shared();

    // The application's appearance name.
    QString name() const;
    // The name a widget draws with: its own or an ancestor's "NSAppearanceName", else name().
    static QString EffectiveName(const QWidget* widget);
    // The design's two tests: light only for exactly "NSAppearanceNameAqua"; dark for names
    // containing "Dark".
    static bool IsLightName(const QString& name) { return name == kAqua; }
    static bool IsDarkName(const QString& name) { return name.contains(QStringLiteral("Dark")); }
    static bool IsLight(const QWidget* widget) { return IsLightName(EffectiveName(widget)); }
    static bool IsDark(const QWidget* widget) { return IsDarkName(EffectiveName(widget)); }

    // Forces a name for the whole application; an empty name goes back to the palette (and to the
    // user setting, when there is one).
    void SetForcedName(const QString& name);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed(const QString& name);

private:
    Appearance();
    void Notify();

    QString m_forced;
    QString m_last;
};
