/*
 * Sets shadow, corner and border values on a view's layer, doing nothing when the layer is null.
 */
#include "NSViewEffect.h"

#include "ViewLayer.h"

bool NSViewEffect::Yinying(ViewLayer* layer, const QColor& color) {
    if (layer) layer->setShadow(color, 0.2, 3);
    return false;
}

void NSViewEffect::YinyingNSView(QWidget* view, const QColor& color) {
    // Starts from a widget, not a layer, and uses full opacity where Yinying uses 0.2.
    if (ViewLayer* layer = ViewLayer::Of(view)) layer->setShadow(color, 1.0, 3);
}

void NSViewEffect::Yuanjiao(ViewLayer* layer, double cornerRadius) {
    if (!layer) return;
    layer->setCornerRadius(cornerRadius);
    layer->setMasksToBounds(true);
}

void NSViewEffect::Miaobian(ViewLayer* layer, double borderWidth, const QColor& borderColor) {
    if (!layer) return;
    layer->setBorderWidth(borderWidth);
    layer->setBorderColor(borderColor);
}
