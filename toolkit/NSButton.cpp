/*
 * Paints a clickable button by hand from a title, an image and the background colour and corner
 * radius of its ViewLayer. The setters only store state and ask for a repaint; paintEvent turns
 * that state into pixels. It shortens the title first, since the title's width decides where
 * ImageRect puts the image, and the image's place then decides the title's box. A title must be
 * set before its colour, because setTitle drops the colour.
 */
#include "NSButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "UnflippedFrame.h"
#include "ViewLayer.h"

namespace {
constexpr double kImageGap = 4;
}

NSButton::NSButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);  // no focus ring
    setCursor(Qt::PointingHandCursor);
}

NSButton* NSButton::CreateColor(const NSRect& frame, const QColor& color, float radius, QWidget* parent) {
    auto* b = new NSButton(parent);  // owned by the parent
    UnflippedFrame::SetFrame(b, frame);
    b->setImageScaling(ImageScaling::AxesIndependently);
    b->setTitle(QString());
    ViewLayer* layer = ViewLayer::Of(b);
    // Only stored here; paintEvent reads the colour and radius back from the layer to fill the
    // shape.
    layer->setBackgroundColor(color);
    layer->setCornerRadius(radius);
    layer->setMasksToBounds(true);
    return b;
}

NSButton* NSButton::CreateImage(const NSRect& frame, const QPixmap& image, QWidget* parent) {
    auto* b = new NSButton(parent);  // owned by the parent
    UnflippedFrame::SetFrame(b, frame);
    b->setImageScaling(ImageScaling::AxesIndependently);
    b->setImagePosition(ImagePosition::ImageOnly);
    b->setImage(image);
    b->setTitle(QString());
    return b;
}

void NSButton::setTitle(const QString& title) {
    m_textColor.reset();  // a plain title carries no colour
    setText(title);
    // Needed even after setText, which does nothing for an unchanged text, while the colour may
    // just have been dropped.
    update();
}

void NSButton::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void NSButton::setTextColorAlignment(const QColor& color) { setTextColor(color); }

void NSButton::setImage(const QPixmap& image) {
    m_image = image;
    update();
}
void NSButton::setImagePosition(ImagePosition position) {
    m_imagePosition = position;
    update();
}
void NSButton::setImageScaling(ImageScaling scaling) {
    m_imageScaling = scaling;
    update();
}
void NSButton::setLineBreakMode(LineBreak mode) {
    m_lineBreak = mode;
    update();
}
void NSButton::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped: image and title are always centred vertically.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

// Text width plus 10, and the image with its gap when shown: a 40 wide title with a 16 wide image
// asks for 40 + 10 + 16 + 4 = 70.
QSize NSButton::sizeHint() const {
    const QFontMetricsF fm(font());
    double w = fm.horizontalAdvance(text()) + 10;
    if (!m_image.isNull() && m_imagePosition != ImagePosition::NoImage)
        w += m_image.deviceIndependentSize().width() + kImageGap;
    return QSize(int(std::ceil(w)), int(std::ceil(qMax(fm.height(), m_image.deviceIndependentSize().height())) + 6));
}

// Where the image goes, given the width of the title as already shortened. Only an image alone
// with independent axes is stretched to the box; any other is shrunk to fit with its proportions
// kept, and never enlarged.
QRectF NSButton::ImageRect(const QRectF& box, double titleWidth) const {
    const QSizeF natural = m_image.deviceIndependentSize();
    if (m_imagePosition == ImagePosition::ImageOnly && m_imageScaling == ImageScaling::AxesIndependently) return box;
    QSizeF size = natural;
    if (size.height() > box.height() || size.width() > box.width())  // proportionally down
        size.scale(box.size(), Qt::KeepAspectRatio);
    const double y = box.center().y() - size.height() / 2;
    if (m_imagePosition == ImagePosition::ImageOnly) return QRectF(box.center().x() - size.width() / 2, y, size.width(), size.height());
    // Image and title form one group placed by the alignment.
    const double group = size.width() + kImageGap + titleWidth;
    // Centred unless left or right is set. In a box 100 wide, a 16 wide image and a 40 wide title
    // make a group of 60 starting at 20: with ImageLeft the image is at 20 and the title at 40,
    // otherwise the image is at 64.
    double left = box.left() + (box.width() - group) / 2;
    if (m_alignment & Qt::AlignLeft) left = box.left();
    if (m_alignment & Qt::AlignRight) left = box.right() - group;
    // A group wider than the box runs over on the right, so its start stays visible.
    left = qMax(left, box.left());
    const double x = m_imagePosition == ImagePosition::ImageLeft ? left : left + titleWidth + kImageGap;
    return QRectF(x, y, size.width(), size.height());
}

void NSButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    // May be null: the button then has square corners and no fill.
    const ViewLayer* layer = ViewLayer::Of(this, false);
    QPainterPath shape;
    const double radius = layer ? layer->cornerRadius() : 0;
    shape.addRoundedRect(box, radius, radius);
    if (layer && layer->backgroundColor()) p.fillPath(shape, *layer->backgroundColor());

    const bool showsImage = !m_image.isNull() && m_imagePosition != ImagePosition::NoImage;
    const bool showsTitle = !text().isEmpty() && m_imagePosition != ImagePosition::ImageOnly;
    const QFontMetricsF fm(font());
    // The 4 matches the margin of 2 that titleBox leaves on each side.
    double room = box.width() - 4;
    if (showsImage && showsTitle) room -= qMin(m_image.deviceIndependentSize().width(), box.height()) + kImageGap;
    const QString shown = showsTitle ? fm.elidedText(text(), m_lineBreak == LineBreak::TruncatingMiddle
                                                                 ? Qt::ElideMiddle : Qt::ElideRight, qMax(0.0, room))
                                     : QString();
    const double titleWidth = shown.isEmpty() ? 0 : fm.horizontalAdvance(shown);
    QRectF titleBox = box.adjusted(2, 0, -2, 0);
    if (showsImage) {
        const QRectF img = ImageRect(box, titleWidth);
        // The source is in the pixmap's own pixels, the target in logical units: a 32 pixel image
        // at ratio 2 is 16 wide in layout, yet all 32 must be read.
        p.drawPixmap(img, m_image, QRectF(QPointF(0, 0), m_image.size()));
        if (showsTitle) {
            titleBox = m_imagePosition == ImagePosition::ImageLeft
                           ? QRectF(img.right() + kImageGap, box.top(), titleWidth + 1, box.height())
                           : QRectF(img.left() - kImageGap - titleWidth - 1, box.top(), titleWidth + 1, box.height());
        }
    }
    if (!shown.isEmpty()) {
        p.setPen(m_textColor.value_or(palette().color(QPalette::ButtonText)));
        p.setFont(font());
        // The title reads in the button's direction (a right-to-left title that joins an address
        // starts from the right); its alignment stays the one given.
        p.setLayoutDirection(layoutDirection());
        // Beside an image the box already fits the title, so the alignment was spent on placing
        // the group.
        const Qt::Alignment h = showsImage ? Qt::AlignHCenter : m_alignment;
        p.drawText(titleBox, int(h | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
    // Painted last, so it darkens fill, image and title alike.
    if (isDown()) p.fillPath(shape, QColor(0, 0, 0, 40));  // momentary push-in
}
