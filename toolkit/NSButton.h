// NSButton: the program's flat button, drawn by itself: an optional layer background with rounded
// corners, an image (left or right of the title, or alone; scaled to fill or proportionally down),
// a title in its own colour with left, centred or right alignment and middle or tail truncation,
// laid out in the button's layout direction, no border, a darker look while pressed.
// CreateColor/CreateImage and setTextColor stand in for the design's button-title colouring. The
// title colour belongs to the title: setTitle clears it, so callers set the title first and the
// colour after. Owned by its parent; main thread only.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <optional>

#include "NSRect.h"

class NSButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class ImagePosition { NoImage, ImageOnly, ImageLeft, ImageRight };
    enum class ImageScaling { AxesIndependently, ProportionallyDown };
    enum class LineBreak { TruncatingTail, TruncatingMiddle };

    explicit NSButton(QWidget* parent = nullptr);

    // A borderless button filled with a colour on rounded corners and an empty title.
    static NSButton* CreateColor(const NSRect& frame, const QColor& color, float radius, QWidget* parent);
    // A borderless button showing an image scaled to fill, with an empty title.
    static NSButton* CreateImage(const NSRect& frame, const QPixmap& image, QWidget* parent);

    QString title() const { return text(); }
    void setTitle(const QString& title);
    std::optional<QColor> textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    // The same; the button's left or right alignment stays with the recoloured title.
    void setTextColorAlignment(const QColor& color);

    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }
    void setImagePosition(ImagePosition position);
    ImagePosition imagePosition() const { return m_imagePosition; }
    void setImageScaling(ImageScaling scaling);
    void setLineBreakMode(LineBreak mode);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF ImageRect(const QRectF& box, double titleWidth) const;

    std::optional<QColor> m_textColor;
    QPixmap m_image;
    ImagePosition m_imagePosition = ImagePosition::ImageLeft;
    ImageScaling m_imageScaling = ImageScaling::ProportionallyDown;
    LineBreak m_lineBreak = LineBreak::TruncatingTail;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
