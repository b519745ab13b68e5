// SliderTrackStyle: the track of a horizontal slider drawn in a grey of ours that stands out as
// a control (at least 3:1) on the windows' light and dark backgrounds alike, where the platform's
// groove (a shade darker than the window) all but vanished in the dark; the part before the handle
// in the highlight colour, from the right when the slider reads right to left. The handle stays
// the application style's. Apply() gives a slider the one shared style, owned by the application
// object. Main thread only.
#pragma once

#include <QColor>
#include <QProxyStyle>

#include "ApplicationStyle.h"
#include <QSlider>

class SliderTrackStyle : public QProxyStyle {
    Q_OBJECT
public:
    // 3.6:1 on white, 3.4:1 on the dark window (#343536).
    static inline const QColor kTrack{0x86, 0x86, 0x89};
    static constexpr double kTrackHeight = 4;

    static void Apply(QSlider* slider);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    template <class Proxy>
    friend Proxy* ApplicationStyle::Shared();
    using QProxyStyle::QProxyStyle;
};
