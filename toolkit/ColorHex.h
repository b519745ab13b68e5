// ColorHex: the interface's colour-from-text rule. Six hexadecimal digits (after trimming white
// space and line breaks, either case) give that colour with alpha 1; any other length (a leading
// "#", three or eight digits, the empty text) gives white. A pair that is not hexadecimal reads
// as 0. Stateless; any thread.
#pragma once

#include <QColor>
#include <QString>

QColor ColorHex(const QString& text);
