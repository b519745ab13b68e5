// NSViewEffect: shadow, rounded corners and border for a view's layer (ViewLayer). Stateless;
// main thread only.
#pragma once

#include <QColor>

class QWidget;
class ViewLayer;

class NSViewEffect {
public:
    // Shadow of the colour at opacity 0.2, radius 3, no offset; always answers false.
    static bool Yinying(ViewLayer* layer, const QColor& color);
    // Shadow of the colour with blur radius 3 and no offset; makes the view layer-backed.
    static void YinyingNSView(QWidget* view, const QColor& color);
    // Rounded corners that also clip the view's content.
    static void Yuanjiao(ViewLayer* layer, double cornerRadius);
    static void Miaobian(ViewLayer* layer, double borderWidth, const QColor& borderColor);
};
