/*
 * Steps down through nested proxy styles to the first real one and makes a new instance by its
 * name.
 */
#include "ApplicationStyle.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace ApplicationStyle {

QStyle* Copy() {
    QStyle* style = QApplication::style();
    while (auto* proxy = qobject_cast<QProxyStyle*>(style)) style = proxy->baseStyle();
    return style ? QStyleFactory::create(style->name()) : nullptr;
}

}  // namespace ApplicationStyle
