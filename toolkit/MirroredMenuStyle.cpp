#include "MirroredMenuStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

void MirroredMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    // The item's frames are already mirrored from the option's direction; a right-to-left painter
    // makes its text alignments visual (left becomes right) and its base direction right to left.
    const bool mirrorText = (element == CE_MenuItem || element == CE_MenuBarItem) && option &&
                            option->direction == Qt::RightToLeft && painter;
    if (!mirrorText) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const Qt::LayoutDirection before = painter->layoutDirection();
    painter->setLayoutDirection(Qt::RightToLeft);
    QProxyStyle::drawControl(element, option, painter, widget);
    painter->setLayoutDirection(before);
}

void MirroredMenuStyle::Install() {
    if (qobject_cast<MirroredMenuStyle*>(QApplication::style())) return;
    // The proxy takes a fresh copy of the current style by its name (the application keeps its own).
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new MirroredMenuStyle(base));
}
