// FormatText: fills the placeholders of a localised format ("%@", "%d", "%1$@", ...) in order
// with the given texts, never reading the format as printf does. Any thread.
#pragma once

#include <QString>
#include <QStringList>

QString FormatText(const QString& format, const QStringList& values);
