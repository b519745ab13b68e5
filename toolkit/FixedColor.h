// FixedColor: the fixed-colour looks of the interface's plain views and table rows, as one table
// (what is drawn, light colours, dark colours) and one painter that both the views
// (FixedColorView) and the row delegates (TableRowStyleDelegate) use. Light and dark are decided
// at every draw by the light test (exactly "NSAppearanceNameAqua"). Main thread only (painting).
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

enum class FixedColor {
    NSViewFileTypeColorDarkTitle,
    NSViewFileTypeColorDarkContent,
    NSViewColorWhite,
    NSViewColorGray,
    NSViewColorWhitebox,
    NSViewColorGraybox,
    MainViewColor,
    NSWhiteAquaDark,
    NSBlueAquaDark,
    NSGrayAquaDark,
    NSTableBackground,
    NSLightGreyDark,
    NSViewBlueColor,
    NSViewBlue2Color,
    NSViewBlue3Color,
    NSTableRowViewWhite,
    NSTableRowViewGray,
    NSTableRowViewGraybox,
    NSTableRowViewWhitebox,
    ThumbnailItemView,
    GrayColorView,
    WhiteView,
    GrayView,
};

class FixedColorPainter {
public:
    // Paints the look into `bounds` (top-down Qt coordinates); `dirty` is the area to redraw,
    // which plain fills cover.
    static void Paint(QPainter& painter, FixedColor look, const QRectF& bounds, const QRectF& dirty, bool light);
    // The body colour of the look (the inside of a box, the fill otherwise), for tests and callers.
    static QColor BodyColor(FixedColor look, bool light);
    static QColor FrameColor(FixedColor look, bool light);
};
