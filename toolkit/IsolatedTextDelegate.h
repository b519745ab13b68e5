// IsolatedTextDelegate: a cell delegate that shows each cell's text as one value in its own
// writing direction (WritingDirection::Isolate), so a date, a serial number or a name keeps its
// order in a table mirrored for a right-to-left language. Paints only; owned by its view; main
// thread only.
#pragma once

#include <QStyledItemDelegate>

class IsolatedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
