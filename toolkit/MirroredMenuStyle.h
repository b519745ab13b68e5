// MirroredMenuStyle: the application style (a proxy over the platform's own) that lays out a
// menu item's text from the right in a right-to-left menu. Some styles place the item text with
// a fixed left alignment on an unmirrored painter, so an Arabic or Hebrew item read from the
// wrong edge while its check mark and arrow were mirrored. The application owns the style
// (QApplication::setStyle); main thread only.
#pragma once

#include <QProxyStyle>

class MirroredMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Puts the style over the application's current one (once; later calls change nothing).
    static void Install();
};
