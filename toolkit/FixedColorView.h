// FixedColorView: a plain view that paints one fixed-colour look (FixedColor) and nothing else,
// choosing light or dark colours at every draw. The design's view names are aliases of it
// (NSViewColorWhite, MainViewColor, ...). Owned by its parent widget; main thread only.
#pragma once

#include <QWidget>

#include "FixedColor.h"

class FixedColorView : public QWidget {
    Q_OBJECT
public:
    explicit FixedColorView(FixedColor look, QWidget* parent = nullptr);
    FixedColor look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FixedColor m_look;
};

template <FixedColor kLook>
class FixedColorViewOf : public FixedColorView {
public:
    explicit FixedColorViewOf(QWidget* parent = nullptr) : FixedColorView(kLook, parent) {}
};

using NSViewFileTypeColorDarkTitle = FixedColorViewOf<FixedColor::NSViewFileTypeColorDarkTitle>;
using NSViewFileTypeColorDarkContent = FixedColorViewOf<FixedColor::NSViewFileTypeColorDarkContent>;
using NSViewColorWhite = FixedColorViewOf<FixedColor::NSViewColorWhite>;
using NSViewColorGray = FixedColorViewOf<FixedColor::NSViewColorGray>;
using NSViewColorWhitebox = FixedColorViewOf<FixedColor::NSViewColorWhitebox>;
using NSViewColorGraybox = FixedColorViewOf<FixedColor::NSViewColorGraybox>;
using MainViewColor = FixedColorViewOf<FixedColor::MainViewColor>;
using NSWhiteAquaDark = FixedColorViewOf<FixedColor::NSWhiteAquaDark>;
using NSBlueAquaDark = FixedColorViewOf<FixedColor::NSBlueAquaDark>;
using NSGrayAquaDark = FixedColorViewOf<FixedColor::NSGrayAquaDark>;
using NSLightGreyDark = FixedColorViewOf<FixedColor::NSLightGreyDark>;
using NSViewBlueColor = FixedColorViewOf<FixedColor::NSViewBlueColor>;
using NSViewBlue2Color = FixedColorViewOf<FixedColor::NSViewBlue2Color>;
using NSViewBlue3Color = FixedColorViewOf<FixedColor::NSViewBlue3Color>;
using ThumbnailItemView = FixedColorViewOf<FixedColor::ThumbnailItemView>;
using GrayColorView = FixedColorViewOf<FixedColor::GrayColorView>;
using WhiteView = FixedColorViewOf<FixedColor::WhiteView>;
using GrayView = FixedColorViewOf<FixedColor::GrayView>;
