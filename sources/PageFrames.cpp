/*
 * Reads the language direction and the appearance at the moment of each call and keeps neither. A
 * page therefore has to place its views and fetch its images again after either one changes.
 */
#include "PageFrames.h"

#include "Appearance.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "NSTextFieldExpansion.h"
#include "UnflippedFrame.h"

namespace PageFrames {

bool RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }

// Absolute: the text engine would otherwise swap left and right for a right-to-left text.
Qt::Alignment Leading() { return (RightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute; }

// parentWidth matters only for right to left; the mirroring changes x alone, so y and size stay as
// written.
void Place(QWidget* view, NSRect frame, double parentWidth) {
    if (RightToLeft()) frame.x = UnflippedFrame::MirroredX(parentWidth, frame.x, frame.width);
    UnflippedFrame::SetFrame(view, frame);
}

QPixmap AppearanceImage(const QString& name, const QWidget* view) {
    if (Appearance::IsDark(view)) {
        // A missing dark variant falls back to the plain image, so not every image needs one.
        const QPixmap dark = NSImageNamed(name + QStringLiteral("_black"));
        if (!dark.isNull()) return dark;
    }
    return NSImageNamed(name);
}

QLabel* MakeLabel(QWidget* parent, int pixelSize, bool wrap) {
    QLabel* label = NSTextFieldExpansion::CreateLabel({0, 0, 100, 20}, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setWordWrap(wrap);
    return label;
}

// Does not run refresh at once, so the caller applies the first state itself.
void OnAppearanceChange(QObject* context, std::function<void()> refresh) {
    QObject::connect(&Appearance::shared(), &Appearance::changed, context,
                     [refresh = std::move(refresh)](const QString&) { refresh(); });
}

}  // namespace PageFrames
