/*
 * Lets the base class format the value, then isolates the resulting text.
 */
#include "IsolatedTextDelegate.h"

#include "WritingDirection.h"

QString IsolatedTextDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    return WritingDirection::Isolate(QStyledItemDelegate::displayText(value, locale));
}
