// ShellTexts: the small text and label helpers the shell's windows share: the program's name
// and version as the bundle states them, a label's text colour, and a label's font size.
// Main thread only.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace ShellTexts {

// The program's name (CFBundleName) and version (CFBundleShortVersionString).
QString BundleName();
QString BundleShortVersion();
void SetTextColor(QWidget* label, const QColor& color);
void SetPixelSize(QWidget* widget, int pixelSize);

}  // namespace ShellTexts
