/*
 * Changes three things about a check box: the indicator is drawn from a pixmap, the label is
 * painted in the option's own layout direction, and the indicator metrics report the pixmap's side
 * so that the base style's layout makes room for it. Everything else goes to the base style, as
 * does the indicator when no image loads.
 */
#include "TickBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include "ApplicationStyle.h"
#include "Appearance.h"
#include "NSImageNamed.h"

void TickBoxStyle::Apply(QCheckBox* box) { box->setStyle(ApplicationStyle::Shared<TickBoxStyle>()); }

void TickBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox) return QProxyStyle::drawPrimitive(element, option, painter, widget);
    // A partly checked box (State_NoChange) shows the ticked image too.
    const bool ticked = option->state & (State_On | State_NoChange);
    QString name = ticked ? QStringLiteral("check_ok") : QStringLiteral("check_no");
    // Left null outside the dark appearance, so the next line loads the plain image; the same step
    // covers a missing dark variant.
    QPixmap mark = Appearance::IsDark(widget) ? NSImageNamed(name + QStringLiteral("_black")) : QPixmap();
    if (mark.isNull()) mark = NSImageNamed(name);
    if (mark.isNull()) return QProxyStyle::drawPrimitive(element, option, painter, widget);
    // The mark stays 16 by 16 whatever rectangle is handed in, and is centred on it.
    QRect square(0, 0, kSide, kSide);
    square.moveCenter(option->rect.center());
    painter->save();
    if (!(option->state & State_Enabled)) painter->setOpacity(0.5);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(square, mark);
    painter->restore();
}

void TickBoxStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element != CE_CheckBoxLabel) return QProxyStyle::drawControl(element, option, painter, widget);
    // A painter starts in the application's direction (always left to right here), and a title
    // laid out in it puts a brand name of a right-to-left title next to the box.
    const Qt::LayoutDirection before = painter->layoutDirection();
    painter->setLayoutDirection(option->direction);
    QProxyStyle::drawControl(element, option, painter, widget);
    // The caller goes on using this painter, so its direction is put back.
    painter->setLayoutDirection(before);
}

int TickBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) return kSide;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
