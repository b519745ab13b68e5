/*
 * Supplies the program's name and version, and restyles widgets by copying their palette or font,
 * changing the one property and setting the copy back.
 */
#include "ShellTexts.h"

namespace ShellTexts {

QString BundleName() { return QStringLiteral("Recory"); }

QString BundleShortVersion() { return QStringLiteral(RECORY_VERSION); }

void SetTextColor(QWidget* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

void SetPixelSize(QWidget* widget, int pixelSize) {
    QFont f = widget->font();
    f.setPixelSize(pixelSize);
    widget->setFont(f);
}

}  // namespace ShellTexts
