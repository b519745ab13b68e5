/*
 * Hands each row's background to FixedColorPainter in the look fixed at construction; light or
 * dark is asked anew at every paint, from the option's widget.
 */
#include "TableRowStyleDelegate.h"

#include <QPainter>

#include "Appearance.h"

TableRowStyleDelegate::TableRowStyleDelegate(FixedColor look, QObject* parent)
    : RowBackgroundDelegate(parent), m_look(look) {}

void TableRowStyleDelegate::PaintRowBackground(QPainter& painter, const QStyleOptionViewItem& option,
                                               const QRectF& row, const QRectF& cell) const {
    FixedColorPainter::Paint(painter, m_look, row, cell, Appearance::IsLight(option.widget));
}
