#include "FixedColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <cmath>

namespace {

enum class Draw {
    Fill,         // the area to redraw
    TopLineBody,  // bounds in the frame colour, then all but the top point in the body colour
    FramedBox,    // bounds in the frame colour, then bounds inset by `inset` in the body colour
    Rounded,      // bounds as a rounded rectangle of radius 1
    ThumbnailBox  // a framed box (inset 1) of the box 4 in from the sides, 6 from the top, 28 from the bottom
};

struct Look {
    Draw draw;
    double inset;
    QColor lightFrame, lightBody, darkFrame, darkBody;
};

QColor Rgb(int r, int g, int b, double a = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}

const QColor kWhite = Rgb(255, 255, 255);
const QColor kGray = Rgb(128, 128, 128);  // the system's grey
const QColor kNone;

// One row per look, in the order of FixedColor.
const Look& LookOf(FixedColor look) {
    static const Look kLooks[] = {
        {Draw::Fill, 0, kNone, kWhite, kNone, Rgb(50, 50, 50)},                                     // DarkTitle
        {Draw::TopLineBody, 0, Rgb(200, 200, 200), kWhite, kWhite, Rgb(50, 50, 50)},                // DarkContent
        {Draw::Fill, 0, kNone, Rgb(255, 255, 255, 0.9), kNone, Rgb(255, 255, 255, 0.9)},            // ColorWhite
        {Draw::Fill, 0, kNone, Rgb(244, 245, 246, 0.5), kNone, Rgb(244, 245, 246, 0.5)},            // ColorGray
        {Draw::FramedBox, 1, Rgb(197, 197, 197), kWhite, Rgb(197, 197, 197), kWhite},               // Whitebox
        {Draw::FramedBox, 0.5, kGray, Rgb(245, 245, 245), kGray, Rgb(33, 34, 35)},                  // Graybox
        {Draw::Fill, 0, kNone, Rgb(239, 239, 239), kNone, Rgb(239, 239, 239)},                      // MainViewColor
        {Draw::Fill, 0, kNone, Rgb(255, 255, 255), kNone, Rgb(33, 34, 35)},                         // NSWhiteAquaDark
        {Draw::Fill, 0, kNone, Rgb(241, 246, 250), kNone, Rgb(33, 34, 35)},                         // NSBlueAquaDark
        {Draw::FramedBox, 0.5, Rgb(200, 200, 200), Rgb(245, 245, 245), Rgb(100, 100, 100), Rgb(33, 34, 35)},
        {Draw::Fill, 0, kNone, Rgb(255, 255, 255), kNone, Rgb(50, 52, 54, 0.5)},                    // TableBackground
        {Draw::Fill, 0, kNone, Rgb(225, 249, 254, 0.9), kNone, Rgb(225, 249, 254, 0.4)},            // LightGreyDark
        {Draw::Rounded, 0, kNone, Rgb(211, 239, 255), kNone, Rgb(211, 239, 255)},                   // BlueColor
        {Draw::Rounded, 0, kNone, Rgb(255, 249, 230), kNone, Rgb(255, 249, 230)},                   // Blue2Color
        {Draw::Rounded, 0, kNone, Rgb(238, 238, 238), kNone, Rgb(238, 238, 238)},                   // Blue3Color
        {Draw::Fill, 0, kNone, kWhite, kNone, kWhite},                                              // RowWhite
        {Draw::Fill, 0, kNone, Rgb(244, 245, 246), kNone, Rgb(244, 245, 246)},                      // RowGray
        {Draw::FramedBox, 1, Rgb(197, 197, 197), Rgb(245, 245, 245), Rgb(197, 197, 197), Rgb(245, 245, 245)},
        {Draw::FramedBox, 1, Rgb(197, 197, 197), kWhite, Rgb(197, 197, 197), kWhite},               // RowWhitebox
        {Draw::ThumbnailBox, 1, Rgb(225, 225, 225), Rgb(245, 245, 245), Rgb(225, 225, 225), Rgb(245, 245, 245)},
        {Draw::Fill, 0, kNone, Rgb(245, 245, 245), kNone, Rgb(245, 245, 245)},                      // GrayColorView
        {Draw::Fill, 0, kNone, kWhite, kNone, kWhite},                                              // WhiteView
        {Draw::Fill, 0, kNone, Rgb(245, 245, 245), kNone, Rgb(245, 245, 245)},                      // GrayView
    };
    static_assert(sizeof(kLooks) / sizeof(kLooks[0]) == size_t(FixedColor::GrayView) + 1);
    return kLooks[size_t(look)];
}

void FramedBox(QPainter& p, const QRectF& box, double inset, const QColor& frame, const QColor& body) {
    // A frame thinner than a device pixel would vanish on some edges: round it to whole pixels.
    const double pixel = 1.0 / (p.device() ? p.device()->devicePixelRatioF() : 1.0);
    inset = qMax(pixel, std::round(inset / pixel) * pixel);
    p.fillRect(box, frame);
    p.fillRect(box.adjusted(inset, inset, -inset, -inset), body);
}

}  // namespace

QColor FixedColorPainter::BodyColor(FixedColor look, bool light) {
    const Look& l = LookOf(look);
    return light ? l.lightBody : l.darkBody;
}

QColor FixedColorPainter::FrameColor(FixedColor look, bool light) {
    const Look& l = LookOf(look);
    return light ? l.lightFrame : l.darkFrame;
}

void FixedColorPainter::Paint(QPainter& p, FixedColor look, const QRectF& bounds, const QRectF& dirty, bool light) {
    const Look& l = LookOf(look);
    const QColor frame = light ? l.lightFrame : l.darkFrame;
    const QColor body = light ? l.lightBody : l.darkBody;
    switch (l.draw) {
        case Draw::Fill: p.fillRect(dirty, body); break;
        case Draw::TopLineBody:
            p.fillRect(bounds, frame);
            p.fillRect(bounds.adjusted(0, 1, 0, 0), body);  // all but the top point
            break;
        case Draw::FramedBox: FramedBox(p, bounds, l.inset, frame, body); break;
        case Draw::Rounded: {
            QPainterPath path;
            path.addRoundedRect(bounds, 1, 1);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(path, body);
            p.restore();
            break;
        }
        case Draw::ThumbnailBox:
            FramedBox(p, bounds.adjusted(4, 6, -4, -28), l.inset, frame, body);
            break;
    }
}
