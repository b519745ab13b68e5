#include "TableHeadrView.h"

#include <QPainter>

#include "Appearance.h"
#include "NSImageNamed.h"

TableHeadrView::TableHeadrView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void TableHeadrView::setIsSelect(bool select) {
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
    const QSizeF size = image.deviceIndependentSize();
    QPainter p(viewport());
    p.drawPixmap(QPointF(5, (viewport()->height() - size.height()) / 2), image);
}
