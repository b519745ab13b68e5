// BDTableRowView: the delegate that draws selected rows in the page's own selection colour:
// `color` in the light appearance (default (210,233,255)), `colorDarkAqua` in the dark one
// (default (100,100,100)); nothing when the highlight style is none. Unselected rows draw as
// usual. Owned by its view; main thread only.
#pragma once

#include <QColor>
#include <optional>

#include "RowBackgroundDelegate.h"

class BDTableRowView : public RowBackgroundDelegate {
    Q_OBJECT
public:
    enum class HighlightStyle { Regular, None };

    using RowBackgroundDelegate::RowBackgroundDelegate;

    std::optional<QColor> color() const { return m_color; }
    void setColor(const QColor& c) { m_color = c; }
    std::optional<QColor> colorDarkAqua() const { return m_colorDarkAqua; }
    void setColorDarkAqua(const QColor& c) { m_colorDarkAqua = c; }
    HighlightStyle selectionHighlightStyle() const { return m_style; }
    void setSelectionHighlightStyle(HighlightStyle style) { m_style = style; }

    // The colour a selected row gets in the given appearance (none when the style is none).
    std::optional<QColor> SelectionColor(bool light) const;
    // What a row shows under its texts: the selection colour on a selected row, else the view's base.
    QColor RowBackground(const QStyleOptionViewItem& option) const;

protected:
    void PaintRowBackground(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& row,
                            const QRectF& cell) const override;

private:
    std::optional<QColor> m_color;
    std::optional<QColor> m_colorDarkAqua;
    HighlightStyle m_style = HighlightStyle::Regular;
};
