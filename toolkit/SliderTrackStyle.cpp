/*
 * Paints the groove of a horizontal slider as two rounded bars, a full-length one and a
 * highlighted one up to the handle, then passes a copy of the option without the groove flag to
 * the base style, which draws the rest on top. Other controls, vertical sliders and requests
 * without a groove go to the base style untouched.
 */
#include "SliderTrackStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>

#include "ApplicationStyle.h"

void SliderTrackStyle::Apply(QSlider* slider) { slider->setStyle(ApplicationStyle::Shared<SliderTrackStyle>()); }

void SliderTrackStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_Slider || !slider || slider->orientation != Qt::Horizontal ||
        !(slider->subControls & SC_SliderGroove))
        return QProxyStyle::drawComplexControl(control, option, painter, widget);

    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    // QRect::center() names a pixel, so the half pixel moves to its middle: a centre row of 10
    // gives a bar from 8.5 to 12.5.
    const QRectF track(groove.left(), groove.center().y() + 0.5 - kTrackHeight / 2, groove.width(), kTrackHeight);
    const double handleX = handle.center().x() + 0.5;
    // The minimum stands at the right when the slider reads right to left (upsideDown).
    const QRectF before = slider->upsideDown ? QRectF(handleX, track.top(), track.right() - handleX, kTrackHeight)
                                             : QRectF(track.left(), track.top(), handleX - track.left(), kTrackHeight);
    const double radius = kTrackHeight / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kTrack);
    painter->drawRoundedRect(track, radius, radius);
    painter->setBrush(slider->palette.color(QPalette::Highlight));
    // A handle centred at or beyond the minimum's end of the track leaves no width to fill.
    if (before.width() > 0) painter->drawRoundedRect(before, radius, radius);
    painter->restore();

    // With the groove flag still set, the base style would paint its own groove over the bars.
    QStyleOptionSlider rest(*slider);
    rest.subControls &= ~SC_SliderGroove;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}
