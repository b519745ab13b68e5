/*
 * Paints a mark over the finished header, and each section in two passes so that background and
 * caption can have different rectangles. setIsSelect() picks the mark by name, and its dark
 * variant is looked up at each paint; setSelectImage() takes any pixmap and clears the name, which
 * turns that lookup off.
 */
#include "TableHeadrView.h"

#include <QPainter>
#include <QStyleOption>

#include "Appearance.h"
#include "NSImageNamed.h"

TableHeadrView::TableHeadrView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void TableHeadrView::setIsSelect(bool select) {
    // The null test lets a first setIsSelect(false) through: the flag already starts false, but no
    // image is loaded yet.
    if (select == m_isSelect && !m_selectImage.isNull()) return;
    m_isSelect = select;
    m_imageName = select ? QStringLiteral("check_ok") : QStringLiteral("check_no");
    m_selectImage = NSImageNamed(m_imageName);
    viewport()->repaint();
}

void TableHeadrView::setSelectImage(const QPixmap& image) {
    m_selectImage = image;
    m_imageName.clear();
    viewport()->update();
}

void TableHeadrView::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    if (m_selectImage.isNull()) return;
    QPixmap image = m_selectImage;
    if (!m_imageName.isEmpty() && Appearance::IsDark(this)) {
        const QPixmap dark = NSImageNamed(m_imageName + QStringLiteral("_black"));
        if (!dark.isNull()) image = dark;
    }
    // Measured in points, not pixels: a 32-pixel image at a device ratio of 2 counts as 16.
    const QSizeF size = image.deviceIndependentSize();
    // On the first section, at its reading-side edge (the right one when the table is mirrored).
    const double start = sectionViewportPosition(0);
    // For a 16-wide mark on a 40-wide section starting at 0, x is 5, or 40 - 5 - 16 = 19 when
    // mirrored.
    const double x = isRightToLeft() ? start + sectionSize(0) - 5 - size.width() : start + 5;
    QPainter p(viewport());
    p.drawPixmap(QPointF(x, (viewport()->height() - size.height()) / 2), image);
}

void TableHeadrView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString caption = option.text;
    option.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    option.text = caption;
    option.rect = rect.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
}
