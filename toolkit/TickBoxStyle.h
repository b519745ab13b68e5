// TickBoxStyle: the square of the pages' check boxes drawn as the tables' tick mark ("check_ok" /
// "check_no", their "_black" variants in the dark appearance): a filled blue square with a white
// tick against an empty one, told apart at a glance in either appearance (the platform's grey
// tick on a grey square was not in the dark). The title is laid out in the box's own layout
// direction (the reading direction the page gives it), so a right-to-left title that names a
// brand reads from the box; font, focus and layout stay the application style's. Apply() gives a
// box the one shared style, owned by the application object. Main thread only.
#pragma once

#include <QCheckBox>
#include <QProxyStyle>

#include "ApplicationStyle.h"

class TickBoxStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kSide = 16;  // the tick mark's size

    static void Apply(QCheckBox* box);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    template <class Proxy>
    friend Proxy* ApplicationStyle::Shared();
    using QProxyStyle::QProxyStyle;
};
