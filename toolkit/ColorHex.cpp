/*
 * Checks the length, then reads three digit pairs.
 */
#include "ColorHex.h"

QColor ColorHex(const QString& text) {
    const QString s = text.trimmed().toUpper();
    if (s.size() != 6) return QColor(Qt::white);
    auto component = [&](int at) {
        bool ok = false;
        const int v = s.mid(at, 2).toInt(&ok, 16);
        // "FFG100" gives (255, 0, 0), as "G1" does not parse.
        return ok ? v : 0;
    };
    return QColor(component(0), component(2), component(4));
}
