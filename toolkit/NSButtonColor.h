// NSButtonColor: a coloured, optionally rounded panel carrying a borderless button (Bt) 5 points
// in from its left and right edges at full height; title, font, text colour, image and action are
// forwarded to that button. The panel owns the button; main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "NSButton.h"

class NSButtonColor : public QWidget {
    Q_OBJECT
public:
    explicit NSButtonColor(QWidget* parent = nullptr);

    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float radius) { m_cornerRadius = radius; }  // shows at the next draw
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<QColor> color);
    NSButton* Bt() const { return m_bt.data(); }

    // Title and the same text as tool tip.
    void setTitle(const QString& title);
    void setButtonFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setImage(const QPixmap& image);
    void setAction(std::function<void()> action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    float m_cornerRadius = 0;
    std::optional<QColor> m_backgroundColor;
    QPointer<NSButton> m_bt;
    QMetaObject::Connection m_action;
};
