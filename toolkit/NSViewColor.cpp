/*
 * Fills the view with the colour for the current appearance and passes border and corner values to
 * its layer. The colour, width and radius setters only store a value and ask for a repaint;
 * paintEvent applies it, so the layer learns of a change at the next draw.
 */
#include "NSViewColor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "Appearance.h"
#include "ViewLayer.h"

NSViewColor::NSViewColor(QWidget* parent) : QWidget(parent) {}

void NSViewColor::setFlipped(bool flipped) {
    m_flipped = flipped;
    // The dynamic property lets code that holds a plain QWidget read the flag.
    setProperty("NSFlipped", flipped);
}

void NSViewColor::setCornerRadius(float radius) {
    m_cornerRadius = radius;
    update();
}
void NSViewColor::setMiaobianW(float width) {
    m_miaobianW = width;
    update();
}
void NSViewColor::setBackgroundColor(std::optional<QColor> color) {
    m_backgroundColor = color;
    update();
}
void NSViewColor::setBackgroundColorDark(std::optional<QColor> color) {
    m_backgroundColorDark = color;
    update();
}
void NSViewColor::setMiaobianColor(std::optional<QColor> color) {
    m_miaobianColor = color;
    update();
}
void NSViewColor::setMiaobianColorDark(std::optional<QColor> color) {
    m_miaobianColorDark = color;
    update();
}

void NSViewColor::paintEvent(QPaintEvent* event) {
    const bool dark = Appearance::IsDark(this);
    QPainter p(this);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(clip);
    }
    if (m_backgroundColor) {
        // The dark colour only replaces a light one that is set: alone it paints nothing, and
        // without it the light colour serves both appearances.
        const QColor fill = (m_backgroundColorDark && dark) ? *m_backgroundColorDark : *m_backgroundColor;
        p.fillRect(event->rect(), fill);
    }
    // The border lives on the layer: only a layer-backed view shows it, and a width of 0 leaves
    // the layer's width as it was.
    if (ViewLayer* layer = ViewLayer::Of(this, false)) {
        if (m_miaobianW > 0) layer->setBorderWidth(m_miaobianW);
        // An unset colour likewise leaves the layer's border colour as it was.
        if (m_miaobianColor) layer->setBorderColor((m_miaobianColorDark && dark) ? *m_miaobianColorDark : *m_miaobianColor);
        // Passed on even at 0, so a return to square corners reaches the layer.
        layer->setCornerRadius(m_cornerRadius);
    }
}
