/*
 * Takes both the painted and the reported selection colour from SelectionColor, so that the two
 * agree for the same option.
 */
#include "BDTableRowView.h"

#include <QPainter>

#include "Appearance.h"

std::optional<QColor> BDTableRowView::SelectionColor(bool light) const {
    if (m_style == HighlightStyle::None) return std::nullopt;
    if (light) return m_color.value_or(QColor(210, 233, 255));
    return m_colorDarkAqua.value_or(QColor(100, 100, 100));
}

QColor BDTableRowView::RowBackground(const QStyleOptionViewItem& option) const {
    if (option.state & QStyle::State_Selected)
        if (const auto c = SelectionColor(Appearance::IsLight(option.widget))) return *c;
    // A selected row ends here too when the highlight style is none, since SelectionColor then
    // gives nothing.
    return option.palette.color(QPalette::Base);
}

void BDTableRowView::PaintRowBackground(QPainter& painter, const QStyleOptionViewItem& option, const QRectF&,
                                        const QRectF& cell) const {
    // Adds nothing to an unselected row.
    if (!(option.state & QStyle::State_Selected)) return;
    if (const auto c = SelectionColor(Appearance::IsLight(option.widget))) painter.fillRect(cell, *c);
}
